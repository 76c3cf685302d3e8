// Locale and codeset detection against the real locales of this machine.
#include <gtest/gtest.h>

#include <ombu/bl_locale.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "../src/locale_table.h"
#include "test_util.h"

namespace {

// Sets the three locale variables for the lifetime of the object.
struct LocaleEnv {
  // Copies, because setenv may invalidate the pointer that getenv returned.
  std::string saved[3];
  // Tells a variable that was unset from one that was set but empty, so the destructor can restore
  // either.
  bool had[3];
  // Same order as the constructor's arguments, and the order of precedence in the environment.
  static constexpr const char *kVars[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  // A null argument unsets the variable instead of leaving the outer value, so the machine's own
  // settings cannot leak into a test.
  LocaleEnv(const char *lc_all, const char *lc_ctype, const char *lang) {
    const char *values[3] = {lc_all, lc_ctype, lang};
    for (int i = 0; i < 3; i++) {
      const char *old = getenv(kVars[i]);
      had[i] = old != nullptr;
      if (old) saved[i] = old;
      if (values[i]) {
        setenv(kVars[i], values[i], 1);
      } else {
        unsetenv(kVars[i]);
      }
    }
  }
  ~LocaleEnv() {
    for (int i = 0; i < 3; i++) {
      if (had[i]) {
        setenv(kVars[i], saved[i].c_str(), 1);
      } else {
        unsetenv(kVars[i]);
      }
    }
    // The library's remembered locale and the C library's are separate state; both are reset so
    // the next test starts from "C".
    bl_locale_final();
    setlocale(LC_CTYPE, "C");
  }
};

TEST(Locale, RealLocalesOrEnvironmentFallback) {
  struct Case {
    const char *locale, *lang, *country, *codeset;
  } cases[] = {
      {"ja_JP.EUC-JP", "ja", "JP", "EUC-JP"},         {"ko_KR.EUC-KR", "ko", "KR", "EUC-KR"},
      {"zh_CN.GB2312", "zh", "CN", "GB2312"},         {"zh_TW.BIG5", "zh", "TW", "BIG5"},
      {"zh_HK.BIG5-HKSCS", "zh", "HK", "BIG5-HKSCS"}, {"ru_RU.KOI8-R", "ru", "RU", "KOI8-R"},
      {"th_TH.TIS-620", "th", "TH", "TIS-620"},       {"en_US.UTF-8", "en", "US", "UTF-8"},
  };
  for (const auto &c : cases) {
    // LANG carries the same name as the argument, so language and country come out alike whether
    // the locale is installed or parsed from the environment.
    LocaleEnv env(nullptr, nullptr, c.locale);
    bool available = setlocale(LC_CTYPE, c.locale) != nullptr;
    // Undoes the probe; otherwise its locale would still be active when bl_locale_init runs.
    setlocale(LC_CTYPE, "C");
    int result = bl_locale_init(c.locale);
    EXPECT_EQ(result, available ? 1 : 0) << c.locale;
    EXPECT_STREQ(bl_get_lang(), c.lang) << c.locale;
    EXPECT_STREQ(bl_get_country(), c.country) << c.locale;
    if (available) {
      EXPECT_STREQ(bl_get_locale(), c.locale);
      EXPECT_STREQ(bl_get_codeset(), c.codeset) << c.locale;
    } else {
      // Missing locale: the answers were parsed from LANG.
      EXPECT_STREQ(bl_get_locale(), "C");
    }
  }
}

TEST(Locale, EnvironmentFallbackWhenRejected) {
  {
    LocaleEnv env(nullptr, nullptr, "de_DE.ISO8859-15");
    EXPECT_EQ(bl_locale_init("xx_YY.no-such-codeset"), 0);
    EXPECT_STREQ(bl_get_lang(), "de");
    EXPECT_STREQ(bl_get_country(), "DE");
    EXPECT_STREQ(bl_get_locale(), "C");
    // Only a nonempty answer is required here, not a particular codeset.
    EXPECT_STRNE(bl_get_codeset(), "");
  }
  {
    LocaleEnv env("fr_CA.x", "it_IT", "de_DE");  // LC_ALL wins
    EXPECT_EQ(bl_locale_init("xx_YY.bogus"), 0);
    // "fr_CA.x" splits at "_" and ".", giving "fr" and "CA".
    EXPECT_STREQ(bl_get_lang(), "fr");
    EXPECT_STREQ(bl_get_country(), "CA");
  }
  {
    LocaleEnv env(nullptr, "pt", "de_DE");  // then LC_CTYPE; no "_": no country
    EXPECT_EQ(bl_locale_init("xx_YY.bogus"), 0);
    EXPECT_STREQ(bl_get_lang(), "pt");
    // "US" is the default that stands in when the value names no country.
    EXPECT_STREQ(bl_get_country(), "US");
  }
  {
    LocaleEnv env(nullptr, nullptr, nullptr);  // nothing to parse
    EXPECT_EQ(bl_locale_init("xx_YY.bogus"), 0);
    EXPECT_STREQ(bl_get_lang(), "en");
    EXPECT_STREQ(bl_get_country(), "US");
    EXPECT_STREQ(bl_get_locale(), "C");
    EXPECT_STREQ(bl_get_codeset(), "ISO8859-1");
  }
}

TEST(Locale, CLocaleReinitAndFinal) {
  LocaleEnv env(nullptr, nullptr, nullptr);
  ASSERT_EQ(bl_locale_init("C"), 1);
  EXPECT_STREQ(bl_get_lang(), "C");
  EXPECT_STREQ(bl_get_country(), "US");
  // This is the name glibc gives to plain ASCII.
  EXPECT_STREQ(bl_get_codeset(), "ANSI_X3.4-1968");

  ASSERT_EQ(bl_locale_init("C.UTF-8"), 1);
  const char *lang = bl_get_lang();
  EXPECT_EQ(bl_locale_init("C.UTF-8"), 1);  // same name: nothing touched
  // Compares addresses, not text: the stored string was not rebuilt.
  EXPECT_EQ(bl_get_lang(), lang);
  EXPECT_STREQ(bl_get_codeset(), "UTF-8");

  EXPECT_EQ(bl_locale_init(nullptr), 1);  // queries the current one
  EXPECT_STREQ(bl_get_locale(), "C.UTF-8");

  EXPECT_EQ(bl_locale_final(), 1);
  EXPECT_STREQ(bl_get_locale(), "C");
  // With all three variables unset these are built-in defaults. The language goes back to "en",
  // not to the "C" that initialising the C locale gave.
  EXPECT_STREQ(bl_get_lang(), "en");
  EXPECT_STREQ(bl_get_country(), "US");
  EXPECT_STREQ(bl_get_codeset(), "ISO8859-1");
  EXPECT_STREQ(bl_get_codeset_win32(), "ISO8859-1");
}

TEST(Locale, EmptyNameTakesTheEnvironment) {
  LocaleEnv env(nullptr, nullptr, "ko_KR.EUC-KR");
  // Probes by explicit name, since an empty name could not tell a missing locale apart. Skipping
  // returns from the test, and env still restores the variables.
  if (!setlocale(LC_CTYPE, "ko_KR.EUC-KR")) {
    GTEST_SKIP() << "ko_KR.EUC-KR not generated on this machine (tools/setup.sh)";
  }
  setlocale(LC_CTYPE, "C");
  ASSERT_EQ(bl_locale_init(""), 1);
  EXPECT_STREQ(bl_get_locale(), "ko_KR.EUC-KR");
  EXPECT_STREQ(bl_get_codeset(), "EUC-KR");
}

// A real locale whose C library codeset is plain "EUC", compiled from the
// system's locale sources into a private LOCPATH.
TEST(Locale, PlainEucCodesetNamesTheLanguageVariant) {
  std::string dir = make_temp_dir();
  struct Case {
    const char *source, *charmap, *name, *codeset;
  } cases[] = {{"ja_JP", "EUC-JP", "ja_JP.EUC", "eucJP"},
               {"ko_KR", "EUC-KR", "ko_KR.EUC", "eucKR"}};
  for (const auto &c : cases) {
    std::string cm = dir + "/" + c.charmap + ".cm";
    // Unpacks the system charmap, renames its code set to "EUC" and compiles a locale from it into
    // the temporary directory. -c lets localedef write its output despite warnings.
    std::string cmd = std::string("zcat /usr/share/i18n/charmaps/") + c.charmap +
                      ".gz 2>/dev/null | sed 's/^<code_set_name> .*/<code_set_name> EUC/' > '" +
                      cm + "' && localedef -c -i " + c.source + " -f '" + cm + "' '" + dir + "/" +
                      c.name + "' >/dev/null 2>&1";
    // localedef may exit nonzero after mere warnings, so the test is skipped only if the LC_CTYPE
    // file is absent as well.
    if (system(cmd.c_str()) != 0 && access((dir + "/" + c.name + "/LC_CTYPE").c_str(), R_OK) != 0) {
      remove_tree(dir);
      GTEST_SKIP() << "localedef or the locale sources are missing";
    }
  }
  LocaleEnv env(nullptr, nullptr, nullptr);
  // Must be set before bl_locale_init, because setlocale searches LOCPATH for the compiled
  // locales.
  setenv("LOCPATH", dir.c_str(), 1);
  for (const auto &c : cases) {
    ASSERT_EQ(bl_locale_init(c.name), 1) << c.name;
    EXPECT_STREQ(bl_get_lang(), std::string(c.source, 2).c_str());
    // "EUC" alone does not say which encoding is meant, so the language decides: "ja" gives eucJP,
    // "ko" gives eucKR.
    EXPECT_STREQ(bl_get_codeset(), c.codeset) << c.name;
  }
  // Leaves the private locale before its directory is deleted. LocaleEnv does not cover LOCPATH,
  // so it is unset by hand.
  bl_locale_final();
  setlocale(LC_CTYPE, "C");
  unsetenv("LOCPATH");
  remove_tree(dir);
}

TEST(Locale, LanguageTable) {
  // A null country accepts the language's first entry, but a country that is given has to match:
  // "zh" with "SG" falls to the ISO8859-1 default, not to eucCN. The short "z" also reaches the
  // first zh entry.
  struct Case {
    const char *lang, *country, *codeset;
  } cases[] = {
      {"zh", nullptr, "eucCN"},  // the first zh entry
      {"zh", "TW", "Big5"},      {"zh", "HK", "Big5HKSCS"}, {"zh", "SG", "ISO8859-1"},
      {"ja", "JP", "eucJP"},     {"ru", "UA", "KOI8-R"},    {"uk", nullptr, "KOI8-U"},
      {"pl", "PL", "ISO8859-2"}, {"xx", "YY", "ISO8859-1"}, {"z", nullptr, "eucCN"},
      {"th", "TH", "TIS-620"},   {"vi", "VN", "VISCII"},    {"el", "GR", "ISO8859-7"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(ombu::codeset_of_lang(c.lang, c.country), c.codeset)
        << c.lang << "_" << (c.country ? c.country : "");
  }
}

}  // namespace
