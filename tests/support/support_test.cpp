// The helpers the suites lean on: a test that trusts them to clean up after
// it, or to put back what it changed, would otherwise pass on a machine the
// test before it left in another state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scoped_file_ops.h"
#include "temp_dir.h"
#include "temp_home.h"
#include "utf8.h"

namespace tarvelle::test {
namespace {

constexpr char kVariable[] = "TARVELLE_SUPPORT_TEST";

// Reads the variable as it is now, telling an unset variable (nullopt) apart from one set to text.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

TEST(TempDir, IsAFreshEmptyFolderGoneWithWhatItHoldsAtTheEnd) {
  std::filesystem::path kept;
  {
    // Two directories made with the same prefix must differ, which shows that the random suffix
    // varies and that each one starts empty.
    const TempDir first("support-test.");
    const TempDir second("support-test.");
    kept = first.Path();
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_TRUE(std::filesystem::is_empty(first.Path()));
    // A nested folder holding a file checks that the end removes contents recursively, not just an
    // empty directory.
    std::filesystem::create_directories(first.Path() / "inner");
    std::ofstream(first.Path() / "inner" / "file.txt") << "x";
  }
  // kept outlives the TempDir, so this looks at the path after the destructor has run.
  EXPECT_FALSE(std::filesystem::exists(kept));
}

struct EnvCase {
  const char* name;
  std::optional<std::string> before;
  std::optional<std::string> during;  // what the guard sets; none removes it
};

void PrintTo(const EnvCase& c, std::ostream* out) { *out << c.name; }

class ScopedEnvTest : public testing::TestWithParam<EnvCase> {
 protected:
  // Each case starts from its own before state; TearDown removes the variable so that the next
  // case finds it unset, whatever happened here.
  void SetUp() override { SetEnv(kVariable, GetParam().before); }
  void TearDown() override { SetEnv(kVariable, std::nullopt); }
};

TEST_P(ScopedEnvTest, SetsTheVariableForItsLifeAndThenPutsBackWhatWasThere) {
  const EnvCase& c = GetParam();
  {
    const ScopedEnv guard(kVariable, c.during);
    EXPECT_EQ(Variable(kVariable), c.during);
  }
  EXPECT_EQ(Variable(kVariable), c.before);
}

INSTANTIATE_TEST_SUITE_P(Values, ScopedEnvTest,
                         testing::Values(EnvCase{"SetWhereThereWasNone", std::nullopt, "new"},
                                         EnvCase{"ReplacedAndPutBack", "old", "new"},
                                         EnvCase{"RemovedAndPutBack", "old", std::nullopt},
                                         EnvCase{"NoneEitherWay", std::nullopt, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempHome, PointsTheLibraryAtItsDevicesAndPutsBackTheHomeItFound) {
  // An outer value is in place, so the check after the block shows that TempHome puts a set
  // variable back instead of just removing it.
  const ScopedEnv outer("TESTENGINE_HOME", std::filesystem::path("/outer/devices"));
  std::filesystem::path devices;
  {
    const TempHome home;
    devices = home.devices();
    EXPECT_EQ(Variable("TESTENGINE_HOME"), devices.string());
    home.Plug("&0001 = 1\n");
    // Plug wrote usbbt0.psr, the default device's store, and nothing else shows in the listing.
    EXPECT_EQ(home.DeviceDirEntries(), std::vector<std::string>{"usbbt0.psr"});
  }
  EXPECT_EQ(Variable("TESTENGINE_HOME"), std::string("/outer/devices"));
  EXPECT_FALSE(std::filesystem::exists(devices));
}

TEST(Utf8, PathsAndTextsComeOutAsUtf8) {
  const std::string name = "\xc3\xbc" "ber \xef\xbc\x81.psr";  // "über ！.psr"
  EXPECT_EQ(Utf8(PathFromUtf8(name)), name);
  EXPECT_EQ(Utf8(UnicodeString(u"\u00FCber \uFF01.psr")), name);
}

TEST(ScopedFileOps, TheRealOpsComeBackHoweverTheScopeEnds) {
  // A copy of the real operations, so its address differs from RealFileOps() and the comparisons
  // below can tell which one is in place.
  const testengine::FileOps ops = testengine::RealFileOps();
  try {
    const ScopedFileOps in_place(ops);
    EXPECT_EQ(&testengine::CurrentFileOps(), &ops);
    // Leaving by an exception runs the guard's destructor during unwinding, as the early return of
    // a failed ASSERT would.
    throw std::runtime_error("the scope ends early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(&testengine::CurrentFileOps(), &testengine::RealFileOps());
  // WithFileOps returns the call's result, made while the ops are in place, and by the next line
  // they are gone again.
  EXPECT_EQ(WithFileOps(ops, [&] { return &testengine::CurrentFileOps(); }), &ops);
  EXPECT_EQ(&testengine::CurrentFileOps(), &testengine::RealFileOps());
}

}  // namespace
}  // namespace tarvelle::test
