// Display scaling in the model: the rounding, and a form scaled from one
// scale to another.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Sample.h"
#include "headless_reset.h"
#include "vcl.h"
#ifdef _WIN32
#include "windows_api.h"
#endif

namespace {

// One MulDiv call, number times numerator over denominator, and the result it must give.
struct MulDivCase {
  int number;
  int numerator;
  int denominator;
  int result;
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

// The model's MulDiv must match the table on every platform; on Windows the system's MulDiv is
// checked against the same table.
TEST_P(MulDivTest, RoundsHalfAwayFromZero) {
  const MulDivCase& c = GetParam();
  EXPECT_EQ(vcl::MulDiv(c.number, c.numerator, c.denominator), c.result);
#ifdef _WIN32
  // The system's own function is the reference.
  EXPECT_EQ(::MulDiv(c.number, c.numerator, c.denominator), c.result);
#endif
}

// Exact halves round away from zero in either sign: 479*144/96 is 718.5 and gives 719, and
// -11*144/96 is -16.5 and gives -17. The sign follows all three inputs, so -11 with -144 gives 17.
// Other values round to nearest: 1/3 gives 0 and 2/3 gives 1. A zero denominator, and a quotient
// outside the int range, both give -1.
INSTANTIATE_TEST_SUITE_P(Cases, MulDivTest,
                         ::testing::Values(MulDivCase{479, 144, 96, 719},  // 718.5
                                           MulDivCase{215, 144, 96, 323},  // 322.5
                                           MulDivCase{425, 144, 96, 638},  // 637.5
                                           MulDivCase{233, 144, 96, 350},  // 349.5
                                           MulDivCase{479, 120, 96, 599},  // 598.75
                                           MulDivCase{17, 120, 96, 21},    // 21.25
                                           MulDivCase{-16, 144, 96, -24},
                                           MulDivCase{-11, 144, 96, -17},  // -16.5
                                           MulDivCase{-11, -144, 96, 17},
                                           MulDivCase{11, 144, -96, -17},
                                           MulDivCase{1, 1, 3, 0},
                                           MulDivCase{2, 1, 3, 1},
                                           MulDivCase{0, 144, 96, 0},
                                           MulDivCase{5, 7, 0, -1},
                                           MulDivCase{0x40000000, 4, 2, -1}));  // 2^31 does not fit

// The sample form's geometry: client area, then each control's place and
// size and font height, in layout order.
std::vector<int> Geometry(const TForm& form) {
  // Three form values, then five per control in Controls() order. The sample's seven controls give
  // 38 values, compared as one vector, so a mismatch shows its position.
  std::vector<int> values{form.ClientWidth, form.ClientHeight, form.Font.Height};
  for (const TControl* control : form.Controls()) {
    values.insert(values.end(), {control->Left, control->Top, control->Width, control->Height, control->Font.Height});
  }
  return values;
}

// The sample form, made from its layout, and its sizes then.
class SampleFormTest : public ::testing::Test {
 protected:
  // designed_ is taken right after creation, at 96 dots per inch, before any test scales the form.
  void SetUp() override {
    tarvelle::test::ResetHeadless();
    Application->CreateForm(SampleForm);
    designed_ = Geometry(*SampleForm);
  }
  // Clears the state and the global, so the next test does not see this form.
  void TearDown() override {
    tarvelle::test::ResetHeadless();
    SampleForm = nullptr;
  }

  std::vector<int> designed_;
};

class FormScalingTest : public SampleFormTest, public ::testing::WithParamInterface<int> {};

// Each value is scaled from its designed value alone: ClientWidth 479 becomes 719 at 144 and 599
// at 120. CurrentPPI records the target.
TEST_P(FormScalingTest, EveryPlaceSizeAndFontHeightIsTheLayoutsTimesDpiOver96) {
  const int dpi = GetParam();
  SampleForm->ScaleForPPI(dpi);
  std::vector<int> expected;
  for (const int value : designed_) expected.push_back(vcl::MulDiv(value, dpi, 96));
  EXPECT_EQ(Geometry(*SampleForm), expected);
  EXPECT_EQ(SampleForm->CurrentPPI, dpi);
}

// Going to a scale and back to 96 restores every designed value exactly; CheckBox1's height 17
// goes to 26 at 144 and back to 17.
TEST_P(FormScalingTest, ScalingBackTo96GivesTheLayoutAgain) {
  SampleForm->ScaleForPPI(GetParam());
  SampleForm->ScaleForPPI(96);
  EXPECT_EQ(Geometry(*SampleForm), designed_);
  EXPECT_EQ(SampleForm->CurrentPPI, 96);
}

INSTANTIATE_TEST_SUITE_P(Dpi, FormScalingTest, ::testing::Values(96, 120, 144, 192));

// A form moved across monitors of these scales, in turn, after it opened at
// the first.
struct DpiSequence {
  const char* name;
  std::vector<int> dpis;
};

// Prints the sequence name instead of its numbers.
void PrintTo(const DpiSequence& sequence, std::ostream* out) { *out << sequence.name; }

class FormRescalingTest : public SampleFormTest, public ::testing::WithParamInterface<DpiSequence> {};

// The client size, every control's place and size and every font height are
// the layout's scaled once to the last scale, however the form got there.
TEST_P(FormRescalingTest, EndsAsOneScaleFromTheLayout) {
  const std::vector<int>& dpis = GetParam().dpis;
  // Scaling step by step would drift. From 144 to 120, CheckBox1's 26 times 120/144 is 21.67,
  // giving 22, while the layout's 17 scaled once to 120 is 21.25, giving 21. The expected vector
  // uses the once-scaled figure.
  for (const int dpi : dpis) SampleForm->ScaleForPPI(dpi);
  std::vector<int> expected;
  for (const int value : designed_) expected.push_back(vcl::MulDiv(value, dpis.back(), 96));
  EXPECT_EQ(Geometry(*SampleForm), expected);
  EXPECT_EQ(SampleForm->CurrentPPI, dpis.back());
}

// All sequences but the first start away from 96, so the first ScaleForPPI already moves the form
// off its layout.
INSTANTIATE_TEST_SUITE_P(
    Moves, FormRescalingTest,
    ::testing::Values(DpiSequence{"From96To144To120To96", {96, 144, 120, 96}},
                      DpiSequence{"From144To120", {144, 120}},
                      DpiSequence{"From120To144", {120, 144}},
                      DpiSequence{"From144To120To144", {144, 120, 144}},
                      DpiSequence{"From120To168To144To192", {120, 168, 144, 192}},
                      DpiSequence{"From192To120To96", {192, 120, 96}},
                      DpiSequence{"From144To96To120", {144, 96, 120}},
                      DpiSequence{"BackAndForth", {120, 144, 120, 144, 120, 144, 120}}),
    [](const ::testing::TestParamInfo<DpiSequence>& info) { return std::string(info.param.name); });

// This test uses no fixture, so it resets and clears SampleForm itself, before and after. At 144
// each figure is the designed one times 1.5: Button1's width 185 becomes 277.5, which rounds to
// 278, and its left 8 and top 114 become 12 and 171.
TEST(FormScaling, The144DpiSampleFormMatchesItsFigures) {
  tarvelle::test::ResetHeadless();
  Application->CreateForm(SampleForm);
  SampleForm->ScaleForPPI(144);
  EXPECT_EQ(SampleForm->ClientWidth, 719);
  EXPECT_EQ(SampleForm->ClientHeight, 323);
  EXPECT_EQ(SampleForm->Font.Height, -24);
  EXPECT_EQ(SampleForm->Button1->Left, 12);
  EXPECT_EQ(SampleForm->Button1->Top, 171);
  EXPECT_EQ(SampleForm->Button1->Width, 278);  // 277.5
  EXPECT_EQ(SampleForm->CheckBox1->Height, 26);  // 25.5
  EXPECT_EQ(SampleForm->Label1->Font.Height, -24);
  tarvelle::test::ResetHeadless();
  SampleForm = nullptr;
}

// A scale of 0 is ignored: the geometry stays as designed and CurrentPPI stays 96.
TEST(FormScaling, ANonPositiveScaleChangesNothing) {
  tarvelle::test::ResetHeadless();
  Application->CreateForm(SampleForm);
  const std::vector<int> designed = Geometry(*SampleForm);
  SampleForm->ScaleForPPI(0);
  EXPECT_EQ(Geometry(*SampleForm), designed);
  EXPECT_EQ(SampleForm->CurrentPPI, 96);
  tarvelle::test::ResetHeadless();
  SampleForm = nullptr;
}

}  // namespace
