// Mapping through UCS-4 with stand-in table modules: qtest_tessel_8bits,
// qtest_tessel_jajp and qtest_tessel_kokr hold a few characters each, and
// no qtest_tessel_zh exists, so the Chinese tables are missing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ombu/bl_locale.h>
#include <tessel/ef_ucs4_map.h>

#include "streaming_check.h"
#include "map/ucs4_map_internal.h"

using tessel_test::describe;
using tessel_test::make_char;
using tessel_test::ucs4;

namespace {

std::string to_ucs4(const ef_char &src) {
  ef_char dst{};
  return ef_map_to_ucs4(&dst, &src) ? describe(dst) : "fail";
}

std::string from_ucs4_to(uint32_t v, int cs) {
  ef_char dst{};
  return ef_map_ucs4_to_cs(&dst, v, static_cast<ef_charset>(cs)) ? describe(dst) : "fail";
}

TEST(MapToUcs4, BuiltInAndModuleSets) {
  const struct {
    ef_char src;
    const char *want;
  } cases[] = {
      {make_char(JISX0201_ROMAN, {0x5C}), "177:4:0:00 00 00 A5"},
      {make_char(JISX0201_ROMAN, {0x7E}), "177:4:0:00 00 20 3E"},
      {make_char(JISX0201_ROMAN, {0x41}), "18:1:0:41"},
      {make_char(JISX0201_ROMAN, {0x20}), "fail"},
      {make_char(JISX0201_KATA, {0x21}), "177:4:0:00 00 FF 61"},
      {make_char(JISX0201_KATA, {0x60}), "fail"},
      {make_char(CP874, {0x80}), "177:4:0:00 00 20 AC"},
      {make_char(CP874, {0xA1}), "177:4:0:00 00 0E 01"},
      {make_char(CP874, {0x81}), "fail"},
      {make_char(JOHAB, {0x88, 0x61}), "177:4:0:00 00 AC 00"},
      {make_char(JOHAB, {0xD3, 0xBD}), "177:4:0:00 00 D7 A3"},
      {make_char(JOHAB, {0x88, 0x52}), "fail"},  // medial code 18.. ok, final 18 is not a final
      {make_char(JOHAB, {0x84, 0x41}), "fail"},  // fill initial
      {make_char(JISX0208_1983, {0x24, 0x22}), "177:4:0:00 00 30 42"},
      {make_char(KSC5601_1987, {0x30, 0x21}), "177:4:0:00 00 AC 00"},  // over UHC 0xB0A1
      {make_char(ISO8859_1_R, {0x69}), "177:4:0:00 00 00 E9"},
      {make_char(BIG5, {0xA4, 0x40}), "fail"},  // the Chinese module is missing
      {make_char(GB2312_80, {0x30, 0x21}), "fail"},
      {make_char(US_ASCII, {0x41}), "fail"},
      {make_char(DEC_SPECIAL, {0x71}), "fail"},
      {make_char(JISX0208_1983 + 0x100, {0x24, 0x22}), "fail"},  // revised sets have no entry
      {make_char(ISO10646_UCS2, {0x30, 0x42}), "fail"},
      {ucs4(0x1F600), "177:4:0:00 01 F6 00"},
  };
  for (auto &c : cases) EXPECT_EQ(to_ucs4(c.src), c.want) << describe(c.src);
}

TEST(MapUcs4ToCs, BuiltInAndModuleSets) {
  const struct {
    uint32_t ucs;
    int cs;
    const char *want;
  } cases[] = {
      {0x41, JISX0201_ROMAN, "26:1:0:41"},
      {0x7F, JISX0201_ROMAN, "fail"},
      {0xFF61, JISX0201_KATA, "25:1:0:21"},
      {0xFF9F, JISX0201_KATA, "25:1:0:5F"},
      {0xFFA0, JISX0201_KATA, "fail"},
      {0x0E01, CP874, "239:1:0:A1"},
      {0x20AC, CP874, "239:1:0:80"},
      {0x2014, CP874, "239:1:0:97"},
      {0xAC00, JOHAB, "488:2:0:88 61"},
      {0xAC01, JOHAB, "488:2:0:88 62"},
      {0xD7A3, JOHAB, "488:2:0:D3 BD"},
      {0xD7A4, JOHAB, "fail"},
      {0xAC00, KSC5601_1987, "131:2:0:30 21"},
      {0xAC02, KSC5601_1987, "fail"},  // UHC 0x8141 lies outside the KS C 5601 area
      {0xAC02, UHC, "484:2:0:81 41"},
      {0x65E5, JISX0208_1983, "130:2:0:46 7C"},
      {0x65E5, JISX0212_1990, "fail"},  // symbol missing in the stand-in module
      {0x4E00, BIG5, "fail"},
      {0x4E00, GB2312_80, "fail"},
      {0x41, US_ASCII, "fail"},
  };
  for (auto &c : cases)
    EXPECT_EQ(from_ucs4_to(c.ucs, c.cs), c.want) << std::hex << c.ucs << " " << c.cs;
}

// Every Hangul syllable goes to Johab and back.
TEST(MapUcs4ToCs, JohabSyllablesRoundTrip) {
  for (uint32_t v = 0xAC00; v <= 0xD7A3; v++) {
    ef_char j{}, back{};
    ASSERT_TRUE(ef_map_ucs4_to_cs(&j, v, JOHAB)) << std::hex << v;
    ASSERT_TRUE(j.ch[0] & 0x80);
    ASSERT_TRUE(ef_map_to_ucs4(&back, &j));
    ASSERT_EQ(ef_bytes_to_int(back.ch, 4), v);
  }
}

TEST(MapUcs4To, TableOrderAndIso2022Restriction) {
  ef_char d{};
  ASSERT_TRUE(ef_map_ucs4_to(&d, 0xE9));
  EXPECT_EQ(describe(d), "81:1:0:69");  // the first entry that has it
  ASSERT_TRUE(ef_map_ucs4_to(&d, 0x3042));
  EXPECT_EQ(describe(d), "130:2:0:24 22");
  ASSERT_TRUE(ef_map_ucs4_to(&d, 0xFF61));
  EXPECT_EQ(describe(d), "25:1:0:21");
  ASSERT_TRUE(ef_map_ucs4_to(&d, 0x20AC));  // only CP874 has it here
  EXPECT_EQ(describe(d), "239:1:0:80");
  ASSERT_TRUE(
      ef_map_ucs4_to(&d, 0xE9));  // the remembered entry (JIS X 0208) is tried first, in vain
  EXPECT_EQ(describe(d), "81:1:0:69");
  ASSERT_TRUE(ef_map_ucs4_to(&d, 0xAC02));
  EXPECT_EQ(describe(d), "484:2:0:81 41");
  EXPECT_FALSE(ef_map_ucs4_to(&d, 0x4E00));

  EXPECT_FALSE(ef_map_ucs4_to_iso2022cs(&d, 0x20AC));
  EXPECT_FALSE(ef_map_ucs4_to_iso2022cs(&d, 0xAC02));
  ASSERT_TRUE(ef_map_ucs4_to_iso2022cs(&d, 0xAC00));
  EXPECT_EQ(describe(d), "131:2:0:30 21");
  ASSERT_TRUE(ef_map_ucs4_to_iso2022cs(&d, 0x0E01));
  EXPECT_EQ(describe(d), "100:1:0:21");
}

TEST(MapViaUcs, AndWithFuncs) {
  ef_char d{};
  ef_char kata = make_char(JISX0201_KATA, {0x21});
  EXPECT_FALSE(ef_map_via_ucs(&d, &kata, JISX0208_1983));
  ef_char cp = make_char(CP874, {0xA1});
  ASSERT_TRUE(ef_map_via_ucs(&d, &cp, TIS620_2533));
  EXPECT_EQ(describe(d), "100:1:0:21");

  ef_map_ucs4_to_func_t none[] = {nullptr};
  EXPECT_FALSE(ef_map_ucs4_to_with_funcs(&d, 0x41, none, 0));
  ef_char ref{};
  ASSERT_TRUE(ef_map_ucs4_to_cs(&ref, 0x41, JISX0201_ROMAN));
  EXPECT_EQ(describe(ref), "26:1:0:41");
}

TEST(Relabel, ConverterHelpers) {
  ef_char d{};
  ef_char gbk = make_char(GBK, {0xB0, 0xA1});
  gbk.property = EF_PROP_FULL_WIDTH;
  ASSERT_TRUE(tessel::map_gbk_to_gb2312_80(&d, &gbk));
  EXPECT_EQ(describe(d), "129:2:2:30 21");
  ef_char gbk_ext = make_char(GBK, {0x81, 0x40});
  EXPECT_FALSE(tessel::map_gbk_to_gb2312_80(&d, &gbk_ext));
  ef_char gb = make_char(GB2312_80, {0x30, 0x21});
  ASSERT_TRUE(tessel::map_gb2312_80_to_gbk(&d, &gb));
  EXPECT_EQ(describe(d), "487:2:0:B0 A1");
  ef_char ks = make_char(KSC5601_1987, {0x30, 0x21});
  ASSERT_TRUE(tessel::map_ksc5601_1987_to_uhc(&d, &ks));
  EXPECT_EQ(describe(d), "484:2:0:B0 A1");
  ef_char jis = make_char(JISX0208_1983, {0x24, 0x22});
  ASSERT_TRUE(tessel::map_jisx0208_1983_to_jisx0213_2000_1(&d, &jis));
  EXPECT_EQ(describe(d), "143:2:0:24 22");
  ASSERT_TRUE(tessel::map_jisx0213_2000_1_to_jisx0208_1983(&d, &d));
  EXPECT_EQ(describe(d), "130:2:0:24 22");

  ef_char uhc = make_char(UHC, {0xB0, 0xA1});
  ASSERT_TRUE(ef_map_uhc_to_ksc5601_1987(&d, &uhc));
  EXPECT_EQ(describe(d), "131:2:0:30 21");
  ef_char uhc_ext = make_char(UHC, {0x81, 0x41});
  EXPECT_FALSE(ef_map_uhc_to_ksc5601_1987(&d, &uhc_ext));
}

TEST(Relabel, Iso2022Remapping) {
  const struct {
    ef_char in;
    const char *out;
    int changed;
  } cases[] = {
      {ucs4(0xE9), "81:1:0:69", 1},
      {ucs4(0x3042), "130:2:0:24 22", 1},
      {ucs4(0x20AC), "177:4:0:00 00 20 AC", 0},  // only in CP874, not an ISO 2022 set
      {make_char(GBK, {0xB0, 0xA1}), "129:2:0:30 21", 1},
      {make_char(GBK, {0x81, 0x40}), "487:2:0:81 40", 0},
      {make_char(UHC, {0xB0, 0xA1}), "131:2:0:30 21", 1},
      {make_char(JOHAB, {0x88, 0x61}), "131:2:0:30 21", 1},
      {make_char(JOHAB, {0x84, 0x41}), "488:2:0:84 41", 0},
      {make_char(HKSCS, {0x88, 0x40}), "485:2:0:88 40", 0},  // stays relabelled Big5
      {make_char(BIG5, {0xA4, 0x40}), "485:2:0:A4 40", 0},   // no Chinese module
      {make_char(KOI8_R, {0xC1}), "226:1:0:C1", 0},          // no KOI8 symbols in the stand-in
      {make_char(JISX0208_1983, {0x24, 0x22}), "130:2:0:24 22", 0},
      {make_char(CP874, {0xA1}), "239:1:0:A1", 0},
  };
  for (auto &c : cases) {
    ef_char ch = c.in;
    EXPECT_EQ(tessel::map_to_iso2022(&ch), c.changed) << describe(c.in);
    EXPECT_EQ(describe(ch), c.out) << describe(c.in);
  }
}

TEST(PreferenceLists, PickTheirSets) {
  ef_char d{};
  ASSERT_TRUE(tessel::map_ucs4_to_list(&d, 0x41, tessel::pref_list::japanese));
  EXPECT_EQ(describe(d), "26:1:0:41");
  ASSERT_TRUE(tessel::map_ucs4_to_list(&d, 0xAC00, tessel::pref_list::korean));
  EXPECT_EQ(describe(d), "488:2:0:88 61");
  ASSERT_TRUE(tessel::map_ucs4_to_list(&d, 0x3000, tessel::pref_list::korean));
  EXPECT_EQ(describe(d), "131:2:0:21 21");
  EXPECT_FALSE(tessel::map_ucs4_to_list(&d, 0x4E00, tessel::pref_list::traditional_chinese));
  EXPECT_FALSE(tessel::map_ucs4_to_list(&d, 0x416, tessel::pref_list::russian));
}

// Without a locale (language "en") the locale mapping is ef_map_ucs4_to.
TEST(LocaleDefault, FallsBackToTableOrder) {
  ef_char d{};
  ASSERT_TRUE(ef_map_locale_ucs4_to(&d, 0xAC00));
  EXPECT_EQ(describe(d), "131:2:0:30 21");
}

TEST(Locale, Korean) {
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  bl_locale_init("");
  ASSERT_STREQ(bl_get_lang(), "ko");
  ef_char d{};
  ASSERT_TRUE(ef_map_locale_ucs4_to(&d, 0xAC00));
  EXPECT_EQ(describe(d), "488:2:0:88 61");
  ASSERT_TRUE(ef_map_locale_ucs4_to(&d, 0xE9));  // not in the list: table order
  EXPECT_EQ(describe(d), "81:1:0:69");
  // The locale is read once: a later change does not count.
  setenv("LANG", "ja_JP.UTF-8", 1);
  bl_locale_init("");
  ASSERT_TRUE(ef_map_locale_ucs4_to(&d, 0xAC00));
  EXPECT_EQ(describe(d), "488:2:0:88 61");
}

// zh with a country not in the table uses the Traditional Chinese list,
// which cannot map anything here (no Chinese module): table order then.
TEST(Locale, SingaporeChinese) {
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  bl_locale_init("");
  ASSERT_STREQ(bl_get_lang(), "zh");
  ASSERT_STREQ(bl_get_country(), "SG");
  ef_char d{};
  ASSERT_TRUE(ef_map_locale_ucs4_to(&d, 0xAC00));
  EXPECT_EQ(describe(d), "131:2:0:30 21");
}

// Run in a process of its own: which modules were asked for before matters.
// A module that loads is never reported; the missing Chinese one is, once,
// with the directories tried, and the query then names it.
TEST(Unloaded, NamesTheMissingModuleAndWhereItWasLookedFor) {
  const char *tried = "unset";
  EXPECT_EQ(ef_map_unloaded_module(&tried), nullptr);
  EXPECT_EQ(tried, nullptr);
  EXPECT_EQ(to_ucs4(make_char(JISX0208_1983, {0x24, 0x22})), "177:4:0:00 00 30 42");
  EXPECT_EQ(ef_map_unloaded_module(nullptr), nullptr);

  testing::internal::CaptureStderr();
  EXPECT_EQ(to_ucs4(make_char(BIG5, {0xA4, 0x40})), "fail");
  EXPECT_EQ(to_ucs4(make_char(BIG5, {0xA4, 0x40})), "fail");
  EXPECT_EQ(from_ucs4_to(0x4E2D, BIG5), "fail");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_STREQ(ef_map_unloaded_module(&tried), "qtest_tessel_zh");
  ASSERT_NE(tried, nullptr);
  std::string want_tried = std::string(QUILLON_TESSEL_DIR) + " and the default library path";
  EXPECT_NE(std::string(tried).find(want_tried), std::string::npos) << tried;
  EXPECT_EQ(err, "ERROR: Could not load the table module qtest_tessel_zh (tried " +
                     std::string(tried) + "); its characters cannot be mapped.\n");
}

}  // namespace
