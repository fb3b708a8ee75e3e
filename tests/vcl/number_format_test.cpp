// The user's decimal symbol, looked up from the user's locale settings.
#ifdef _WIN32
#include "windows_api.h"
#else
#include <locale.h>
#endif

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "temp_dir.h"
#include "vcl.h"

namespace {

#ifdef _WIN32
// Sets the user's decimal symbol, as the regional settings do, for one test.
class UserDecimalSymbolTest : public testing::TestWithParam<std::pair<const wchar_t*, char16_t>> {
 protected:
  void SetUp() override {
    wchar_t symbol[16] = {};
    ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 16), 0);
    saved_ = symbol;
  }
  void TearDown() override { ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_.c_str()); }

 private:
  std::wstring saved_;
};

TEST_P(UserDecimalSymbolTest, GivesTheSymbolsFirstCharacter) {
  ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, GetParam().first));
  EXPECT_EQ(UserDecimalSeparator(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Symbols, UserDecimalSymbolTest,
                         testing::Values(std::pair{L",", u','}, std::pair{L"\u20AC,", u'\u20AC'},
                                         std::pair{L"\u00B7.", u'\u00B7'}));
#else
// The locale variables are the user's settings; each test starts with none,
// and the user's come back after it.
class NumericLocaleTest : public testing::Test {
 private:
  tarvelle::test::ScopedEnv all_{"LC_ALL", std::nullopt};
  tarvelle::test::ScopedEnv numeric_{"LC_NUMERIC", std::nullopt};
  tarvelle::test::ScopedEnv lang_{"LANG", std::nullopt};
  tarvelle::test::ScopedEnv locale_path_{"LOCPATH", std::nullopt};
};

TEST_F(NumericLocaleTest, PlainAndMissingLocalesGiveAFullStop) {
  EXPECT_EQ(UserDecimalSeparator(), u'.');
  tarvelle::test::SetEnv("LC_NUMERIC", "xx_NOWHERE.UTF-8");
  EXPECT_EQ(UserDecimalSeparator(), u'.');
}

TEST_F(NumericLocaleTest, ACommaLocaleGivesAComma) {
  tarvelle::test::SetEnv("LC_NUMERIC", "de_DE.UTF-8");
  const locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (german == static_cast<locale_t>(0)) GTEST_SKIP() << "de_DE.UTF-8 is not generated on this machine";
  freelocale(german);
  EXPECT_EQ(UserDecimalSeparator(), u',');
  tarvelle::test::SetEnv("LC_ALL", "C.UTF-8");
  EXPECT_EQ(UserDecimalSeparator(), u'.') << "LC_ALL wins over LC_NUMERIC";
}

// Locales made for the test build (locales/craft_locale.py) whose decimal
// symbol is the two characters "€,". In ISO-8859-15 the euro sign is the byte
// 0xA4, which Latin-1 would read as U+00A4.
class TwoCharacterSymbolTest : public NumericLocaleTest, public testing::WithParamInterface<const char*> {};

TEST_P(TwoCharacterSymbolTest, GivesTheFirstCharacterInTheLocalesCharset) {
  tarvelle::test::SetEnv("LOCPATH", TEST_LOCALE_DIR);
  tarvelle::test::SetEnv("LC_NUMERIC", GetParam());
  EXPECT_EQ(UserDecimalSeparator(), u'\u20AC');
}

INSTANTIATE_TEST_SUITE_P(Charsets, TwoCharacterSymbolTest,
                         testing::Values("xx_XX.ISO-8859-15", "xx_XX.UTF-8"));
#endif

}  // namespace
