// The access keys menus show: which letter each sibling caption gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sample.h"
#include "backend.h"
#include "fresh_application.h"

namespace {

// One table row: the siblings' captions as given, and the captions the menu should show for them
// in the same order; name labels the case.
struct KeysCase {
  const char* name;
  std::vector<UnicodeString> captions;  // siblings, in order
  std::vector<UnicodeString> shown;
};

// Lets gtest print a failing case by its name rather than by the bytes of its vectors.
void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class AccessKeysTest : public ::testing::TestWithParam<KeysCase> {};

// Example from the table: Open takes O; Options finds O taken and takes p; Output takes u; for
// Oop, O, o and p are all taken, case aside, so it stays unmarked.
TEST_P(AccessKeysTest, EachSiblingGetsAKeyNoEarlierOneTook) {
  EXPECT_EQ(vcl::WithAccessKeys(GetParam().captions), GetParam().shown);
}

// The last argument names each instantiation after its case, so case names must stay unique and
// usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Captions, AccessKeysTest,
    ::testing::Values(
        KeysCase{"FirstLetters",
                 {u"How to enter merge mode", u"Read Info", u"Post-merge reset", u"Exit"},
                 {u"&How to enter merge mode", u"&Read Info", u"&Post-merge reset", u"&Exit"}},
        KeysCase{"SharedFirstLetterTakesTheNextFree",
                 {u"Open", u"Options", u"Output", u"Oop"},
                 {u"&Open", u"O&ptions", u"O&utput", u"Oop"}},
        KeysCase{"EitherCaseIsTheSameKey", {u"exit", u"Edit", u"Dx"}, {u"&exit", u"E&dit", u"D&x"}},
        KeysCase{"OwnMarkIsKeptAndTakenFirst", {u"Help", u"&Hide", u"E&xit", u"Extra"},
                 {u"H&elp", u"&Hide", u"E&xit", u"Ex&tra"}},
        KeysCase{"DoubledAmpersandIsNoKey",
                 {u"Save && close", u"&&Copy", u"A&&B"},
                 {u"&Save && close", u"&&&Copy", u"&A&&B"}},
        KeysCase{"OwnMarkAfterADoubledAmpersand", {u"&&A&B", u"Bee"}, {u"&&A&B", u"B&ee"}},
        KeysCase{"NoFreeLetterLeavesTheCaption", {u"ab", u"ba", u"ab", u"-"}, {u"&ab", u"&ba", u"ab", u"-"}},
        KeysCase{"OnlyLettersAndDigits",
                 {u"-", u"...(x)", u"\u00DCber", u"1 file", u"Pre-AMP", u""},
                 {u"-", u"...(&x)", u"\u00DC&ber", u"&1 file", u"&Pre-AMP", u""}}),
    [](const auto& info) { return std::string(info.param.name); });

class ShownCaptionsTest : public ::testing::Test {
 protected:
  // Resets the application after each test so the form created here does not carry over into later
  // tests.
  void TearDown() override { tarvelle::test::ResetApplication(); }
};

TEST_F(ShownCaptionsTest, AreTheItemsCaptionsWithKeysWhichTheModelKeepsWithout) {
  TSampleForm* form = nullptr;
  Application->CreateForm(form);
  EXPECT_EQ(vcl::ShownCaptions(form->MainMenu1->Items), std::vector<UnicodeString>{u"&Help"});
  EXPECT_EQ(vcl::ShownCaptions(form->F1->Items), (std::vector<UnicodeString>{u"&How to enter merge mode", u"&Exit"}));
  EXPECT_EQ(form->F1->Caption, u"Help");
  EXPECT_EQ(form->Howto1->Caption, u"How to enter merge mode");
}

}  // namespace
