// The table modules as libtessel calls them: sample rows, contents and
// counts of every table, the inverse pairs, and the module's own byte helpers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "table_module.h"
#include "test_chars.h"

namespace {

using tessel_test::char_value;

// The set name is spliced in unchanged, so "big5" asks the module for ef_map_big5_to_ucs4, and the
// spelling in the case tables must match the exported symbol. Callers check the result against
// null before the first call, so an absent export ends the test with a message, not a crash.
to_ucs4_fn to_fn(const char* mod, const std::string& set) {
  return table_symbol<to_ucs4_fn>(mod, "ef_map_" + set + "_to_ucs4");
}
// Here the set name comes last, as in ef_map_ucs4_to_big5. The two directions need not have the
// same names: ISCII has one function per script towards UCS-4, but a single "iscii" function back,
// which reports the script in the cs of its result.
from_ucs4_fn from_fn(const char* mod, const std::string& set) {
  return table_symbol<from_ucs4_fn>(mod, "ef_map_ucs4_to_" + set);
}

// One to-UCS-4 sample: ucs4 -1 means the code has no mapping.
struct to_case {
  const char* mod;
  const char* set;
  // One-byte and two-byte codes share this field. The iso8859 "_r" sets use codes with the high
  // bit off, so 0x20 in iso8859_1_r stands for U+00A0.
  uint16_t code;
  // Signed and wider than the code, because zero cannot mark a failure: koi8_t maps code 0x00 to
  // U+0000, and that row must differ from one with no mapping.
  long ucs4;
};

// The rows favour borders and near twins. For iso8859_1_r, 0x20 maps while 0x1F and 0x80 do not,
// which pins both ends of the set. Code 0x2D69 gives U+32A8 in jisx0213_2000_1 but U+32AB in
// jisx0208_nec_ext, so a mix-up of two similar tables shows.
const to_case kToCases[] = {
    {"tessel_8bits", "iso8859_15_r", 0x3E, 0x178},
    {"tessel_8bits", "iso8859_15_r", 0x3F, 0xBF},
    {"tessel_8bits", "iso8859_15_r", 0x24, 0x20AC},
    {"tessel_8bits", "iso8859_1_r", 0x20, 0xA0},
    {"tessel_8bits", "iso8859_1_r", 0x80, -1},
    {"tessel_8bits", "iso8859_1_r", 0x1F, -1},
    {"tessel_8bits", "iso8859_2_r", 0x20, 0xA0},
    {"tessel_8bits", "iso8859_2_r", 0x21, 0x104},
    {"tessel_8bits", "iso8859_14_r", 0x7F, 0xFF},
    {"tessel_8bits", "iso8859_3_r", 0x25, -1},
    {"tessel_8bits", "iso8859_5_r", 0x7D, 0xA7},
    {"tessel_8bits", "iso8859_5_r", 0x70, 0x2116},
    {"tessel_8bits", "iso8859_5_r", 0x36, 0x416},
    {"tessel_8bits", "iso8859_5_r", 0x2D, 0xAD},
    {"tessel_8bits", "iso8859_6_r", 0x2C, 0x60C},
    {"tessel_8bits", "iso8859_6_r", 0x3C, -1},
    {"tessel_8bits", "iso8859_6_r", 0x72, 0x652},
    {"tessel_8bits", "iso8859_6_r", 0x73, -1},
    {"tessel_8bits", "iso8859_7_r", 0x21, 0x2018},
    {"tessel_8bits", "iso8859_7_r", 0x2F, 0x2015},
    {"tessel_8bits", "iso8859_7_r", 0x24, 0x20AC},
    {"tessel_8bits", "iso8859_7_r", 0x37, 0xB7},
    {"tessel_8bits", "iso8859_7_r", 0x3E, 0x38E},
    {"tessel_8bits", "iso8859_7_r", 0x7E, 0x3CE},
    {"tessel_8bits", "iso8859_8_r", 0x2A, 0xD7},
    {"tessel_8bits", "iso8859_8_r", 0x3A, 0xF7},
    {"tessel_8bits", "iso8859_8_r", 0x21, -1},
    {"tessel_8bits", "iso8859_7_r", 0x2E, -1},
    {"tessel_8bits", "iso8859_8_r", 0x5F, 0x2017},
    {"tessel_8bits", "iso8859_8_r", 0x7A, 0x5EA},
    {"tessel_8bits", "iso8859_8_r", 0x7E, 0x200F},
    {"tessel_8bits", "iso8859_9_r", 0x50, 0x11E},
    {"tessel_8bits", "iso8859_9_r", 0x7E, 0x15F},
    {"tessel_8bits", "iso8859_9_r", 0x7F, 0xFF},
    {"tessel_8bits", "tis620_2533", 0x20, 0xA0},
    {"tessel_8bits", "tis620_2533", 0x21, 0xE01},
    {"tessel_8bits", "tis620_2533", 0x7F, -1},
    {"tessel_8bits", "tis620_2533", 0x7B, 0xE5B},
    {"tessel_8bits", "koi8_r", 0x0A, 0x0A},
    {"tessel_8bits", "koi8_t", 0x00, 0x00},
    {"tessel_8bits", "koi8_r", 0x41, 0x41},
    {"tessel_8bits", "koi8_r", 0xA4, 0x2553},
    {"tessel_8bits", "koi8_u", 0xA4, 0x454},
    {"tessel_8bits", "koi8_u", 0xBD, 0x490},
    {"tessel_8bits", "koi8_u", 0xA5, 0x2554},
    {"tessel_8bits", "cp1251", 0x0A, -1},
    {"tessel_8bits", "cp1251", 0x41, 0x41},
    {"tessel_8bits", "cp1251", 0x7F, -1},
    {"tessel_8bits", "cp1253", 0xFF, -1},
    {"tessel_8bits", "cp1255", 0xFF, -1},
    {"tessel_8bits", "cp1255", 0xCA, -1},
    {"tessel_8bits", "cp1252", 0x80, 0x20AC},
    {"tessel_8bits", "georgian_ps", 0x80, 0x80},
    {"tessel_8bits", "georgian_ps", 0x82, 0x201A},
    {"tessel_8bits", "georgian_ps", 0xC7, 0x10F1},
    {"tessel_8bits", "georgian_ps", 0xE5, 0x10F5},
    {"tessel_8bits", "georgian_ps", 0xE6, 0xE6},
    {"tessel_8bits", "georgian_ps", 0x0A, -1},
    {"tessel_8bits", "viscii", 0x02, 0x1EB2},
    {"tessel_8bits", "viscii", 0x05, 0x1EB4},
    {"tessel_8bits", "viscii", 0x06, 0x1EAA},
    {"tessel_8bits", "viscii", 0x14, 0x1EF6},
    {"tessel_8bits", "viscii", 0x19, 0x1EF8},
    {"tessel_8bits", "viscii", 0x1E, 0x1EF4},
    {"tessel_8bits", "viscii", 0x80, 0x1EA0},
    {"tessel_8bits", "viscii", 0xFF, 0x1EEE},
    {"tessel_8bits", "viscii", 0x0A, -1},
    {"tessel_8bits", "viscii", 0x7F, -1},
    {"tessel_8bits", "tcvn5712_1_1993", 0x01, 0xDA},
    {"tessel_8bits", "tcvn5712_1_1993", 0x02, 0x1EE4},
    {"tessel_8bits", "tcvn5712_1_1993", 0x04, 0x1EEA},
    {"tessel_8bits", "tcvn5712_1_1993", 0x05, 0x1EEC},
    {"tessel_8bits", "tcvn5712_1_1993", 0x06, 0x1EEE},
    {"tessel_8bits", "tcvn5712_1_1993", 0x11, 0x1EE8},
    {"tessel_8bits", "tcvn5712_1_1993", 0x12, 0x1EF0},
    {"tessel_8bits", "tcvn5712_1_1993", 0x13, 0x1EF2},
    {"tessel_8bits", "tcvn5712_1_1993", 0x14, 0x1EF6},
    {"tessel_8bits", "tcvn5712_1_1993", 0x15, 0x1EF8},
    {"tessel_8bits", "tcvn5712_1_1993", 0x16, 0xDD},
    {"tessel_8bits", "tcvn5712_1_1993", 0x17, 0x1EF4},
    {"tessel_8bits", "tcvn5712_1_1993", 0x80, 0xC0},
    {"tessel_8bits", "tcvn5712_1_1993", 0xA1, 0x102},
    {"tessel_8bits", "tcvn5712_1_1993", 0xB0, 0x300},
    {"tessel_8bits", "tcvn5712_1_1993", 0xB1, 0x309},
    {"tessel_8bits", "tcvn5712_1_1993", 0xB2, 0x303},
    {"tessel_8bits", "tcvn5712_1_1993", 0xB3, 0x301},
    {"tessel_8bits", "tcvn5712_1_1993", 0xB4, 0x323},
    {"tessel_8bits", "tcvn5712_1_1993", 0xFF, 0x1ED0},
    {"tessel_8bits", "tcvn5712_1_1993", 0xA0, -1},
    {"tessel_8bits", "tcvn5712_1_1993", 0x03, -1},
    {"tessel_8bits", "tcvn5712_1_1993", 0x7F, 0x7F},
    {"tessel_8bits", "tcvn5712_3_1993", 0x21, 0x102},
    {"tessel_8bits", "tcvn5712_3_1993", 0x20, -1},
    {"tessel_8bits", "tcvn5712_3_1993", 0x1F, -1},
    {"tessel_8bits", "iscii_assamese", 0xB3, 0x995},
    {"tessel_8bits", "iscii_bengali", 0xB3, 0x995},
    {"tessel_8bits", "iscii_tamil", 0xCF, 0xBB0},
    {"tessel_8bits", "iscii_hindi", 0xD9, 0x200D},
    {"tessel_8bits", "iscii_gujarati", 0xD9, 0x200D},
    {"tessel_8bits", "iscii_bengali", 0xD9, -1},
    {"tessel_8bits", "iscii_hindi", 0xEA, 0x964},
    {"tessel_8bits", "iscii_telugu", 0xEA, -1},
    {"tessel_8bits", "iscii_punjabi", 0xB3, 0xA15},
    {"tessel_8bits", "iscii_punjabi", 0xA1, -1},
    {"tessel_8bits", "iscii_hindi", 0xCE, 0x95F},
    {"tessel_8bits", "iscii_malayalam", 0xFA, 0xD6F},
    {"tessel_8bits", "iscii_hindi", 0x9F, 0x9F},
    {"tessel_8bits", "iscii_hindi", 0xA0, -1},
    {"tessel_8bits", "iscii_hindi", 0xFB, -1},
    {"tessel_8bits", "iscii_kannada", 0xEB, -1},
    {"tessel_jajp", "jisx0208_1983", 0x2131, 0xFFE3},
    {"tessel_jajp", "jisx0208_1983", 0x213D, 0x2015},
    {"tessel_jajp", "jisx0208_1983", 0x2140, 0xFF3C},
    {"tessel_jajp", "jisx0208_1983", 0x2141, 0x301C},
    {"tessel_jajp", "jisx0208_1983", 0x2142, 0x2016},
    {"tessel_jajp", "jisx0208_1983", 0x215D, 0x2212},
    {"tessel_jajp", "jisx0208_1983", 0x216F, 0xFFE5},
    {"tessel_jajp", "jisx0208_1983", 0x2171, 0xA2},
    {"tessel_jajp", "jisx0208_1983", 0x2172, 0xA3},
    {"tessel_jajp", "jisx0208_1983", 0x224C, 0xAC},
    {"tessel_jajp", "jisx0212_1990", 0x2237, 0x7E},
    {"tessel_jajp", "jisx0213_2000_1", 0x2131, 0x203E},
    {"tessel_jajp", "jisx0213_2000_1", 0x213D, 0x2014},
    {"tessel_jajp", "jisx0213_2000_1", 0x216F, 0xA5},
    {"tessel_jajp", "jisx0213_2000_1", 0x2D69, 0x32A8},
    {"tessel_jajp", "jisx0213_2000_1", 0x2477, -1},
    {"tessel_jajp", "jisx0213_2000_1", 0x2236, 0x303B},
    {"tessel_jajp", "jisx0213_2000_1", 0x2239, 0x309F},
    {"tessel_jajp", "jisx0213_2000_1", 0x266E, 0x31F0},
    {"tessel_jajp", "jisx0213_2000_1", 0x2677, 0x31F9},
    {"tessel_jajp", "jisx0213_2000_1", 0x7425, 0x51DC},
    {"tessel_jajp", "jisx0213_2000_1", 0x2E22, 0x2000B},
    {"tessel_jajp", "jisx0213_2000_1", 0x2E21, -1},
    {"tessel_jajp", "jisx0213_2000_2", 0x7E76, 0x2A6B2},
    {"tessel_jajp", "jisx0213_2000_1", 0x2140, 0xFF3C},
    {"tessel_jajp", "jisx0213_2000_2", 0x2121, 0x20089},
    {"tessel_jajp", "jisx0213_2000_2", 0x2122, 0x4E02},
    {"tessel_jajp", "jisx0208_nec_ext", 0x2D3F, -1},
    {"tessel_jajp", "jisx0208_nec_ext", 0x2D21, 0x2460},
    {"tessel_jajp", "jisx0208_nec_ext", 0x2D69, 0x32AB},
    {"tessel_jajp", "jisx0208_nec_ext", 0x2D57, -1},
    {"tessel_jajp", "jisx0208_nec_ext", 0x2D5E, -1},
    {"tessel_jajp", "jisx0208_necibm_ext", 0x7921, 0x7E8A},
    {"tessel_jajp", "jisx0208_necibm_ext", 0x797F, -1},
    {"tessel_jajp", "sjis_ibm_ext", 0xFA40, 0x2170},
    {"tessel_jajp", "sjis_ibm_ext", 0xFC4C, -1},
    {"tessel_zh", "gbk", 0x8140, 0x4E02},
    {"tessel_zh", "gbk", 0xA1A4, 0xB7},
    {"tessel_zh", "gbk", 0xA1AA, 0x2014},
    {"tessel_zh", "gbk", 0xA844, 0x2015},
    {"tessel_zh", "gbk", 0xFE4F, 0xFA29},
    {"tessel_zh", "big5", 0xA145, 0x2027},
    {"tessel_zh", "big5", 0xA14E, 0xFE51},
    {"tessel_zh", "big5", 0xA1C2, 0xAF},
    {"tessel_zh", "big5", 0xA1E3, 0xFF5E},
    {"tessel_zh", "big5", 0xA3E1, 0x20AC},
    {"tessel_zh", "big5", 0xC6A1, 0xF6B1},
    {"tessel_zh", "big5", 0xC8FE, 0xF848},
    {"tessel_zh", "hkscs", 0x8840, 0xF303},
    {"tessel_zh", "hkscs", 0x8856, 0x100},
    {"tessel_zh", "hkscs", 0xC6A1, 0x2460},
    {"tessel_zh", "hkscs", 0xFEFE, 0x79D4},
    {"tessel_zh", "hkscs", 0xA140, -1},
    {"tessel_zh", "cns11643_1992_1", 0x2121, 0x3000},
    {"tessel_zh", "cns11643_1992_1", 0x4221, 0x2400},
    {"tessel_zh", "cns11643_1992_1", 0x4421, 0x4E00},
    {"tessel_zh", "cns11643_1992_1", 0x2728, -1},
    {"tessel_zh", "cns11643_1992_2", 0x2121, 0x4E42},
    {"tessel_zh", "cns11643_1992_3", 0x2121, 0x4E28},
    {"tessel_zh", "cns11643_1992_4", 0x2121, 0x20086},
    {"tessel_zh", "cns11643_1992_4", 0x2122, 0x4E40},
    {"tessel_zh", "cns11643_1992_5", 0x2121, 0x200D1},
    {"tessel_zh", "cns11643_1992_6", 0x2121, 0x2F802},
    {"tessel_zh", "cns11643_1992_7", 0x2121, 0x20055},
    {"tessel_zh", "cns11643_1992_7", 0x6656, -1},
    {"tessel_kokr", "uhc", 0x8141, 0xAC02},
    {"tessel_kokr", "uhc", 0xB0A1, 0xAC00},
    {"tessel_kokr", "uhc", 0xA2E6, -1},
    {"tessel_kokr", "uhc", 0xA2E7, -1},
};

TEST(TableModules, ToUcs4SampleRows) {
  for (const to_case& c : kToCases) {
    // The code is printed in decimal, so a failure in the row for 0x3E is reported as code 62.
    SCOPED_TRACE(std::string(c.set) + " code " + std::to_string(c.code));
    to_ucs4_fn f = to_fn(c.mod, c.set);
    ASSERT_NE(f, nullptr);
    ef_char ch{};
    int ok = f(&ch, c.code);
    // The int result is compared with a bool, so a mapper has to return exactly 1 on success and 0
    // on failure; another non-zero value would fail here even though C callers would take it as
    // true.
    EXPECT_EQ(ok, c.ucs4 >= 0);
    // Both sides are tested so that a row whose outcome was already wrong does not go on to
    // compare a character that was not mapped, or an expected -1 turned into 0xFFFFFFFF by the
    // cast below.
    if (ok && c.ucs4 >= 0) {
      EXPECT_EQ(char_value(ch), static_cast<uint32_t>(c.ucs4));
      // The result takes four bytes however small the code point is: U+0041 is stored at the same
      // size as U+2A6B2.
      EXPECT_EQ(ch.size, 4);
      EXPECT_EQ(ch.cs, ISO10646_UCS4);
      // The table functions do not look up width or combining flags. A caller that needs them has
      // to get them elsewhere, since a mapped character comes out with none set.
      EXPECT_EQ(ch.property, 0);
    }
  }
}

// One from-UCS-4 sample: code -1 means the code point has no mapping.
struct from_case {
  const char* mod;
  const char* set;
  // Full 32 bits, since several sets reach beyond U+FFFF; jisx0213_2000_2, for example, has
  // U+20089 at 0x2121.
  uint32_t ucs4;
  long code;
  // Expected length in bytes, 1 or 2 in rows that map. Rows with code -1 put 0 here and in cs, and
  // the test does not read either field for them.
  int size;
  int cs;
};

// The reverse direction is not a mirror for ASCII: koi8_r maps code 0x41 to U+0041, yet refuses
// U+0041 here, while tcvn5712_1_1993 accepts it both ways. The row for U+12500 guards against a
// lookup that keeps only 16 bits, which would see U+2500, a box-drawing character that KOI8-R does
// contain.
const from_case kFromCases[] = {
    {"tessel_8bits", "iso8859_5_r", 0x416, 0x36, 1, ISO8859_5_R},
    {"tessel_8bits", "iso8859_5_r", 0xE9, -1, 0, 0},
    {"tessel_8bits", "iso8859_5_r", 0xA7, 0x7D, 1, ISO8859_5_R},
    {"tessel_8bits", "iso8859_5_r", 0x2116, 0x70, 1, ISO8859_5_R},
    {"tessel_8bits", "iso8859_5_r", 0x450, -1, 0, 0},
    {"tessel_8bits", "iso8859_1_r", 0xFF, 0x7F, 1, ISO8859_1_R},
    {"tessel_8bits", "iso8859_1_r", 0x9F, -1, 0, 0},
    {"tessel_8bits", "iso8859_1_r", 0x100, -1, 0, 0},
    {"tessel_8bits", "iso8859_2_r", 0xA0, 0x20, 1, ISO8859_2_R},
    {"tessel_8bits", "iso8859_2_r", 0x2DD, 0x3D, 1, ISO8859_2_R},
    {"tessel_8bits", "iso8859_14_r", 0x1EF3, 0x3C, 1, ISO8859_14_R},
    {"tessel_8bits", "iso8859_15_r", 0x20AC, 0x24, 1, ISO8859_15_R},
    {"tessel_8bits", "iso8859_15_r", 0xA4, -1, 0, 0},
    {"tessel_8bits", "iso8859_7_r", 0x3CE, 0x7E, 1, ISO8859_7_R},
    {"tessel_8bits", "iso8859_7_r", 0x387, -1, 0, 0},
    {"tessel_8bits", "iso8859_6_r", 0x61C, -1, 0, 0},
    {"tessel_8bits", "iso8859_8_r", 0xD7, 0x2A, 1, ISO8859_8_R},
    {"tessel_8bits", "iso8859_8_r", 0x5D0, 0x60, 1, ISO8859_8_R},
    {"tessel_8bits", "iso8859_9_r", 0x130, 0x5D, 1, ISO8859_9_R},
    {"tessel_8bits", "tis620_2533", 0xA0, 0x20, 1, TIS620_2533},
    {"tessel_8bits", "tis620_2533", 0xE5F, -1, 0, 0},
    {"tessel_8bits", "tis620_2533", 0xE9, -1, 0, 0},
    {"tessel_8bits", "koi8_u", 0x2554, 0xA5, 1, KOI8_U},
    {"tessel_8bits", "koi8_u", 0x454, 0xA4, 1, KOI8_U},
    {"tessel_8bits", "koi8_u", 0x2553, -1, 0, 0},
    {"tessel_8bits", "koi8_r", 0x2553, 0xA4, 1, KOI8_R},
    {"tessel_8bits", "koi8_r", 0x12500, -1, 0, 0},
    {"tessel_8bits", "koi8_r", 0x41, -1, 0, 0},
    {"tessel_8bits", "cp1252", 0x41, -1, 0, 0},
    {"tessel_8bits", "cp1252", 0x2122, 0x99, 1, CP1252},
    {"tessel_8bits", "cp1250", 0xA0, 0xA0, 1, CP1250},
    {"tessel_8bits", "georgian_ps", 0x10F5, 0xE5, 1, GEORGIAN_PS},
    {"tessel_8bits", "viscii", 0x1EB2, 0x02, 1, VISCII},
    {"tessel_8bits", "tcvn5712_3_1993", 0xC0, -1, 0, 0},
    {"tessel_8bits", "tcvn5712_3_1993", 0x102, 0x21, 1, TCVN5712_3_1993},
    {"tessel_8bits", "tcvn5712_3_1993", 0x41, -1, 0, 0},
    {"tessel_8bits", "tcvn5712_1_1993", 0x41, 0x41, 1, TCVN5712_1_1993},
    {"tessel_8bits", "tcvn5712_1_1993", 0xC0, 0x80, 1, TCVN5712_1_1993},
    {"tessel_8bits", "iscii", 0x995, 0xB3, 1, ISCII_BENGALI},
    {"tessel_8bits", "iscii", 0x915, 0xB3, 1, ISCII_HINDI},
    {"tessel_8bits", "iscii", 0xA15, 0xB3, 1, ISCII_PUNJABI},
    {"tessel_8bits", "iscii", 0xD6F, 0xFA, 1, ISCII_MALAYALAM},
    {"tessel_8bits", "iscii", 0x41, -1, 0, 0},
    {"tessel_8bits", "iscii", 0x200D, -1, 0, 0},
    {"tessel_jajp", "jisx0208_nec_ext", 0x0, -1, 0, 0},
    {"tessel_jajp", "jisx0208_nec_ext", 0x2460, 0x2D21, 2, JISX0208_NEC_EXT},
    {"tessel_jajp", "jisx0208_nec_ext", 0x32A8, -1, 0, 0},
    {"tessel_jajp", "jisx0208_necibm_ext", 0x7E8A, 0x7921, 2, JISX0208_NECIBM_EXT},
    {"tessel_jajp", "sjis_ibm_ext", 0x2170, 0xFA40, 2, SJIS_IBM_EXT},
    {"tessel_jajp", "jisx0208_1983", 0xFFE5, 0x216F, 2, JISX0208_1983},
    {"tessel_jajp", "jisx0213_2000_1", 0xA5, 0x216F, 2, JISX0213_2000_1},
    {"tessel_jajp", "jisx0213_2000_1", 0x303B, 0x2236, 2, JISX0213_2000_1},
    {"tessel_jajp", "jisx0213_2000_1", 0x2000B, 0x2E22, 2, JISX0213_2000_1},
    {"tessel_jajp", "jisx0213_2000_1", 0x4FF1, -1, 0, 0},
    {"tessel_jajp", "jisx0213_2000_2", 0x20089, 0x2121, 2, JISX0213_2000_2},
    {"tessel_jajp", "jisx0213_2000_2", 0x20088, -1, 0, 0},
    {"tessel_jajp", "jisx0213_2000_2", 0x4E02, 0x2122, 2, JISX0213_2000_2},
    {"tessel_zh", "big5", 0x2550, 0xF9F9, 2, BIG5},
    {"tessel_zh", "big5", 0x255E, 0xF9E9, 2, BIG5},
    {"tessel_zh", "big5", 0x2561, 0xF9EB, 2, BIG5},
    {"tessel_zh", "big5", 0x256A, 0xF9EA, 2, BIG5},
    {"tessel_zh", "big5", 0x256D, 0xF9FA, 2, BIG5},
    {"tessel_zh", "big5", 0x256E, 0xF9FB, 2, BIG5},
    {"tessel_zh", "big5", 0x256F, 0xF9FD, 2, BIG5},
    {"tessel_zh", "big5", 0x2570, 0xF9FC, 2, BIG5},
    {"tessel_zh", "big5", 0x5341, 0xA451, 2, BIG5},
    {"tessel_zh", "big5", 0x5345, 0xA4CA, 2, BIG5},
    {"tessel_zh", "hkscs", 0x2460, 0xC6A1, 2, HKSCS},
    {"tessel_zh", "gbk", 0x4E02, 0x8140, 2, GBK},
    {"tessel_zh", "cns11643_1992_1", 0x3000, 0x2121, 2, CNS11643_1992_1},
    {"tessel_zh", "cns11643_1992_3", 0x4E28, 0x2121, 2, CNS11643_1992_3},
    {"tessel_zh", "cns11643_1992_4", 0x20086, 0x2121, 2, CNS11643_1992_4},
    {"tessel_zh", "cns11643_1992_7", 0x20055, 0x2121, 2, CNS11643_1992_7},
    {"tessel_kokr", "uhc", 0xAC00, 0xB0A1, 2, UHC},
    {"tessel_kokr", "uhc", 0x10000, -1, 0, 0},
};

TEST(TableModules, FromUcs4SampleRows) {
  for (const from_case& c : kFromCases) {
    SCOPED_TRACE(std::string(c.set) + " U+" + std::to_string(c.ucs4));
    from_ucs4_fn f = from_fn(c.mod, c.set);
    ASSERT_NE(f, nullptr);
    ef_char ch{};
    int ok = f(&ch, c.ucs4);
    // As in the other direction, success must be exactly 1. Refusal is an ordinary result that
    // lets a caller try another set, so rows with -1 matter as much as those that map.
    EXPECT_EQ(ok, c.code >= 0);
    if (ok && c.code >= 0) {
      EXPECT_EQ(char_value(ch), static_cast<uint32_t>(c.code));
      // The value alone would not tell 0x36 in one byte from 0x0036 in two, so the length is
      // checked separately.
      EXPECT_EQ(ch.size, c.size);
      // For "iscii" this is what separates the scripts: U+0995 and U+0915 both give code 0xB3, and
      // just the set, ISCII_BENGALI or ISCII_HINDI, says which letter is meant.
      EXPECT_EQ(ch.cs, c.cs);
      EXPECT_EQ(ch.property, 0);
    }
  }
}

// One table pair: the counts and ranges of both directions and whether the
// two directions are exact inverses. Counts leave out the ASCII rule of the
// 8-bit sets (a code below 0x80 equal to its code point, in either
// direction); -1 leaves a figure unchecked.
struct table_case {
  const char* mod;
  const char* set;
  // Both bounds are inclusive and refer to the lowest and highest counted code; holes between them
  // show up in count. iso8859_2_r fills 0x20 to 0x7F with 96 codes, while iso8859_3_r has the same
  // bounds but 89 codes, hence seven holes. The bounds lo and hi are compared in each row, so -1
  // does not switch them off.
  long count, lo, hi;         // to-direction: mapped codes
  // Here -1 does switch off a figure, each one by itself. The count can differ from the forward
  // one when two codes share a code point, or when a code point lies above the range the reverse
  // scan covers.
  long from_count, ulo, uhi;  // from-direction: mapped code points
  int cs;
  // False turns off the round-trip checks for the row but not its counts. It is meant for sets
  // where two codes lead to one code point: big5 has 13911 codes for 13901 code points, and the
  // ten extra ones get their own test below.
  bool inverse;
};

// The counts can be checked by hand for the small sets. viscii has 128 codes from 0x80 up plus six
// letters among the control codes (0x02, 0x05, 0x06, 0x14, 0x19, 0x1E), giving 134.
// tcvn5712_1_1993 has twelve such low letters plus 127 high codes, as 0xA0 is unmapped, giving
// 139. A changed mapping needs its row updated in both directions.
const table_case kTables[] = {
    {"tessel_8bits", "iso8859_2_r", 96, 0x20, 0x7F, 96, 0xA0, 0x2DD, ISO8859_2_R, true},
    {"tessel_8bits", "iso8859_3_r", 89, 0x20, 0x7F, 89, 0xA0, 0x2D9, ISO8859_3_R, true},
    {"tessel_8bits", "iso8859_4_r", 96, 0x20, 0x7F, 96, 0xA0, 0x2DB, ISO8859_4_R, true},
    {"tessel_8bits", "iso8859_10_r", 96, 0x20, 0x7F, 96, 0xA0, 0x2015, ISO8859_10_R, true},
    {"tessel_8bits", "iso8859_13_r", 96, 0x20, 0x7F, 96, 0xA0, 0x201E, ISO8859_13_R, true},
    {"tessel_8bits", "iso8859_14_r", 96, 0x20, 0x7F, 96, 0xA0, 0x1EF3, ISO8859_14_R, true},
    {"tessel_8bits", "iso8859_16_r", 96, 0x20, 0x7F, 96, 0xA0, 0x20AC, ISO8859_16_R, true},
    {"tessel_8bits", "iso8859_1_r", 96, 0x20, 0x7F, 96, 0xA0, 0xFF, ISO8859_1_R, true},
    {"tessel_8bits", "iso8859_5_r", 96, 0x20, 0x7F, 96, 0xA0, 0x2116, ISO8859_5_R, true},
    {"tessel_8bits", "iso8859_6_r", 51, 0x20, 0x72, 51, 0xA0, 0x652, ISO8859_6_R, true},
    {"tessel_8bits", "iso8859_7_r", 93, 0x20, 0x7E, 93, 0xA0, 0x20AF, ISO8859_7_R, true},
    {"tessel_8bits", "iso8859_8_r", 60, 0x20, 0x7E, 60, 0xA0, 0x2017, ISO8859_8_R, true},
    {"tessel_8bits", "iso8859_9_r", 96, 0x20, 0x7F, 96, 0xA0, 0x15F, ISO8859_9_R, true},
    {"tessel_8bits", "iso8859_15_r", 96, 0x20, 0x7F, 96, 0xA0, 0x20AC, ISO8859_15_R, true},
    {"tessel_8bits", "tis620_2533", 88, 0x20, 0x7B, 88, 0xA0, 0xE5B, TIS620_2533, true},
    {"tessel_8bits", "cp1250", -1, 0x80, 0xFF, -1, 0xA0, 0x2122, CP1250, true},
    {"tessel_8bits", "cp1251", -1, 0x80, 0xFF, -1, 0xA0, 0x2122, CP1251, true},
    {"tessel_8bits", "cp1252", -1, 0x80, 0xFF, -1, 0xA0, 0x2122, CP1252, true},
    {"tessel_8bits", "cp1253", -1, 0x80, 0xFE, -1, 0xA0, 0x2122, CP1253, true},
    {"tessel_8bits", "cp1254", -1, 0x80, 0xFF, -1, 0xA0, 0x2122, CP1254, true},
    {"tessel_8bits", "cp1255", -1, 0x80, 0xFE, -1, 0xA0, 0x2122, CP1255, true},
    {"tessel_8bits", "cp1256", -1, 0x80, 0xFF, -1, 0xA0, 0x2122, CP1256, true},
    {"tessel_8bits", "cp1257", -1, 0x80, 0xFF, -1, 0xA0, 0x2122, CP1257, true},
    {"tessel_8bits", "cp1258", -1, 0x80, 0xFF, -1, 0xA0, 0x2122, CP1258, true},
    {"tessel_8bits", "koi8_r", 128, 0x80, 0xFF, 128, 0xA0, 0x25A0, KOI8_R, true},
    {"tessel_8bits", "koi8_u", 128, 0x80, 0xFF, 128, 0xA0, 0x25A0, KOI8_U, true},
    {"tessel_8bits", "koi8_t", 109, 0x80, 0xFF, 109, 0xA4, 0x2122, KOI8_T, true},
    {"tessel_8bits", "georgian_ps", 128, 0x80, 0xFF, 128, 0x80, 0x2122, GEORGIAN_PS, true},
    {"tessel_8bits", "viscii", 134, 0x02, 0xFF, 134, 0xC0, 0x1EF9, VISCII, true},
    {"tessel_8bits", "tcvn5712_1_1993", 139, 0x01, 0xFF, 139, 0xC0, 0x1EF9, TCVN5712_1_1993, true},
    {"tessel_jajp", "jisx0208_1983", 6879, 0x2121, 0x7426, 6879, 0xA2, 0xFFE5, JISX0208_1983, true},
    {"tessel_jajp", "jisx0212_1990", 6067, 0x222F, 0x6D63, 6067, 0x7E, 0x9FA5, JISX0212_1990, true},
    {"tessel_jajp", "jisx0213_2000_1", 8762, 0x2121, 0x7E79, 8762, 0xA0, 0x2A190, JISX0213_2000_1,
     true},
    {"tessel_jajp", "jisx0213_2000_2", 2436, 0x2121, 0x7E76, 2436, 0x3406, 0x2A6B2, JISX0213_2000_2,
     true},
    {"tessel_jajp", "jisx0208_nec_ext", 83, 0x2D21, 0x2D7C, 83, -1, -1, JISX0208_NEC_EXT, true},
    {"tessel_jajp", "jisx0208_necibm_ext", 374, 0x7921, 0x7C7E, 374, -1, -1, JISX0208_NECIBM_EXT,
     true},
    {"tessel_jajp", "sjis_ibm_ext", 388, 0xFA40, 0xFC4B, 388, -1, -1, SJIS_IBM_EXT, true},
    {"tessel_zh", "gbk", 21791, 0x8140, 0xFE4F, 21791, 0xA4, 0xFFE5, GBK, true},
    {"tessel_zh", "big5", 13911, 0xA140, 0xF9FE, 13901, 0xA7, 0xFFE5, BIG5, false},
    {"tessel_zh", "hkscs", 4702, 0x8840, 0xFEFE, 4702, 0xA8, 0xFFED, HKSCS, true},
    {"tessel_zh", "cns11643_1992_1", 5864, 0x2121, 0x7D4B, 5864, 0xA7, 0xFFE5, CNS11643_1992_1,
     true},
    {"tessel_zh", "cns11643_1992_2", 7650, 0x2121, 0x7244, 7650, 0x4E07, 0x9FA4, CNS11643_1992_2,
     true},
    {"tessel_zh", "cns11643_1992_3", 4197, 0x2121, 0x672A, 4197, 0x4E04, 0x9FA5, CNS11643_1992_3,
     true},
    // Planes 4 and 6 have one code point each in plane 3 of Unicode, beyond
    // what the reverse scan visits.
    {"tessel_zh", "cns11643_1992_4", 7287, 0x2121, 0x6E5D, 7286, -1, -1, CNS11643_1992_4, true},
    {"tessel_zh", "cns11643_1992_5", 8602, 0x2121, 0x7C54, 8602, -1, -1, CNS11643_1992_5, true},
    {"tessel_zh", "cns11643_1992_6", 6386, 0x2121, 0x647A, 6385, -1, -1, CNS11643_1992_6, true},
    {"tessel_zh", "cns11643_1992_7", 6537, 0x2121, 0x6655, 6537, -1, -1, CNS11643_1992_7, true},
    {"tessel_kokr", "uhc", 17046, 0x8141, 0xFDFE, 17046, 0xA1, 0xFFE6, UHC, true},
};

// Being below 0x80 is not enough: viscii code 0x02 gives U+1EB2 and is counted, while 0x41 giving
// U+0041 is not. jisx0212_1990 code 0x2237 gives U+007E and is counted too, because the code
// itself is large. Without this rule koi8_r would fail as an inverse, since its ASCII codes map in
// one direction only.
bool ascii_rule(uint32_t code, uint32_t ucs4) { return code < 0x80 && code == ucs4; }

TEST(TableModules, ContentsCountsAndInverses) {
  for (const table_case& t : kTables) {
    SCOPED_TRACE(t.set);
    to_ucs4_fn to = to_fn(t.mod, t.set);
    from_ucs4_fn from = from_fn(t.mod, t.set);
    ASSERT_NE(to, nullptr);
    ASSERT_NE(from, nullptr);
    // The -1 in lo and hi means that nothing has been counted yet. It cannot clash with a real
    // code, and a table that maps nothing keeps it, so the comparison with the expected bounds
    // fails.
    long count = 0, lo = -1, hi = -1, not_back = 0;
    // The counter is wider than the code on purpose: a uint16_t would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (uint32_t code = 0; code <= 0xFFFF; code++) {
      ef_char c{};
      if (!to(&c, static_cast<uint16_t>(code))) continue;
      uint32_t u = char_value(c);
      // ASSERT is used inside the scan so that a broken table stops at its first bad code and does
      // not print thousands of failures. It also ends the whole test, so the tables after it in
      // the list are not examined in that run.
      ASSERT_EQ(c.cs, ISO10646_UCS4);
      ASSERT_EQ(c.size, 4);
      // This has to come before the zero check below, because code 0x00 mapping to U+0000 is
      // legitimate in sets such as koi8_t.
      if (ascii_rule(code, u)) continue;
      ASSERT_NE(u, 0u);
      count++;
      // Codes are visited in rising order, so the first one counted is the lowest and the latest
      // one is the highest; no comparison is needed.
      if (lo < 0) lo = code;
      hi = code;
      ef_char b{};
      // A code fails to come back if its code point is refused or returns as a different code. The
      // failures are only added up here, since whether they are allowed depends on the row's
      // inverse flag, which is read at the end.
      if (!from(&b, u) || char_value(b) != code) not_back++;
    }
    if (t.count >= 0) {
      EXPECT_EQ(count, t.count);
    }
    EXPECT_EQ(lo, t.lo);
    EXPECT_EQ(hi, t.hi);
    long from_count = 0, ulo = -1, uhi = -1, not_forth = 0;
    // The scan covers planes 0 to 2, which hold the highest bounds listed, such as U+2A6B2.
    // Raising the limit into plane 3 would also raise the reverse counts expected for CNS planes 4
    // and 6 by one each.
    for (uint32_t u = 0; u <= 0x2FFFF; u++) {
      ef_char c{};
      if (!from(&c, u)) continue;
      ASSERT_EQ(c.cs, t.cs);
      ASSERT_EQ(c.property, 0);
      // The arguments keep their order, code first, although the code is now the result and the
      // code point the input. For tcvn5712_1_1993, U+0041 giving 0x41 is skipped on this side just
      // as it is in the forward scan.
      if (ascii_rule(char_value(c), u)) continue;
      from_count++;
      if (ulo < 0) ulo = u;
      uhi = u;
      ef_char b{};
      // The cast loses nothing for these sets, whose codes take one or two bytes. This is the
      // round trip started from the code point, and it catches a reverse entry pointing to a code
      // that is unmapped or belongs to another character.
      if (!to(&b, static_cast<uint16_t>(char_value(c))) || char_value(b) != u) not_forth++;
    }
    if (t.from_count >= 0) {
      EXPECT_EQ(from_count, t.from_count);
    }
    if (t.ulo >= 0) {
      EXPECT_EQ(ulo, t.ulo);
    }
    if (t.uhi >= 0) {
      EXPECT_EQ(uhi, t.uhi);
    }
    // The end of the Unicode range and the largest 32-bit value both lie outside the scan above. A
    // lookup that indexes by the upper bits without a bound could read past its table on these, so
    // they must be refused cleanly with 0.
    for (uint32_t u : {0x10FFFFu, 0xFFFFFFFFu}) {
      ef_char c{};
      EXPECT_EQ(from(&c, u), 0);
    }
    if (t.inverse) {
      EXPECT_EQ(not_back, 0);
      EXPECT_EQ(not_forth, 0);
    }
  }
}

// Big5: every code point comes back to itself; of the ten code points with
// two codes the earlier code does not come back: its code point goes to the
// later code.
TEST(TableModules, Big5DoubleCodedPointsMapToTheLaterCode) {
  // Code point to the code that the reverse direction has to choose. The same ten pairs stand in
  // kFromCases, which checks that choice directly; here they serve to show that no other code
  // point has two codes.
  const std::map<uint32_t, uint32_t> later = {
      {0x2550, 0xF9F9}, {0x255E, 0xF9E9}, {0x2561, 0xF9EB}, {0x256A, 0xF9EA}, {0x256D, 0xF9FA},
      {0x256E, 0xF9FB}, {0x256F, 0xF9FD}, {0x2570, 0xF9FC}, {0x5341, 0xA451}, {0x5345, 0xA4CA}};
  to_ucs4_fn to = to_fn("tessel_zh", "big5");
  from_ucs4_fn from = from_fn("tessel_zh", "big5");
  ASSERT_NE(to, nullptr);
  std::map<uint32_t, uint32_t> earlier;  // code point -> the code not coming back
  // The limits are the lowest and highest Big5 codes from the big5 row of kTables.
  for (uint32_t code = 0xA140; code <= 0xF9FE; code++) {
    ef_char c{}, b{};
    if (!to(&c, static_cast<uint16_t>(code))) continue;
    // Stricter than a count: each code that maps must have a code point that maps back to
    // something, even when it is not the same code.
    ASSERT_TRUE(from(&b, char_value(c)));
    if (char_value(b) != code) {
      // The code returned must lie further on in the table. For U+2550 the scan meets an earlier
      // code first, gets 0xF9F9 back and records the earlier one; when it reaches 0xF9F9 itself,
      // the round trip succeeds and nothing is recorded.
      EXPECT_GT(char_value(b), code);
      earlier[char_value(c)] = code;
    }
  }
  // Equal sizes, together with the key lookup in the loop below, mean that the two maps hold
  // exactly the same code points, with none missing and none added.
  ASSERT_EQ(earlier.size(), later.size());
  for (const auto& [u, code] : earlier) {
    SCOPED_TRACE(u);
    ASSERT_EQ(later.count(u), 1u);
    ef_char c{};
    // Mapping the later code forward confirms that it really shares the code point with the
    // earlier one.
    ASSERT_TRUE(to(&c, static_cast<uint16_t>(later.at(u))));
    EXPECT_EQ(char_value(c), u);
  }
}

TEST(TableModules, HkscsPrivateUseCount) {
  to_ucs4_fn to = to_fn("tessel_zh", "hkscs");
  ASSERT_NE(to, nullptr);
  int pua = 0;
  for (uint32_t code = 0x8840; code <= 0xFEFE; code++) {
    ef_char c{};
    // U+E000 to U+F8FF is the private use area of the basic plane. Code 0x8840 gives U+F303 and is
    // counted; 0x8856 gives U+0100 and is not.
    if (to(&c, static_cast<uint16_t>(code)) && char_value(c) >= 0xE000 && char_value(c) <= 0xF8FF)
      pua++;
  }
  // Of the 4702 codes in the set, the other 3054 go to code points outside that area. Moving a
  // character from a private code point to an assigned one would leave the total unchanged, so
  // only this figure would notice it.
  EXPECT_EQ(pua, 1648);
}

TEST(TableModules, JohabUhcSyllables) {
  // Unlike the UCS-4 functions, these two take a whole source character, not a bare number, so
  // they can look at its length and pass its property on.
  auto j2u = table_symbol<char_map_fn>("tessel_kokr", "ef_map_johab_to_uhc");
  auto u2j = table_symbol<char_map_fn>("tessel_kokr", "ef_map_uhc_to_johab");
  auto uhc = to_fn("tessel_kokr", "uhc");
  ASSERT_NE(j2u, nullptr);
  ASSERT_NE(u2j, nullptr);
  ef_char src{{0x88, 0x61}, 2, EF_PROP_FULL_WIDTH, JOHAB}, dst{};
  ASSERT_TRUE(j2u(&dst, &src));
  EXPECT_EQ(char_value(dst), 0xB0A1u);
  EXPECT_EQ(dst.cs, UHC);
  // The property is copied from the source, whereas the UCS-4 mappers return 0 here.
  EXPECT_EQ(dst.property, EF_PROP_FULL_WIDTH);
  // Code 0x8863 differs from the mapped 0x8861 just in its second byte and has no counterpart, so
  // the mapping must fail and not fall back to a neighbour.
  src.ch[1] = 0x63;
  EXPECT_FALSE(j2u(&dst, &src));
  // A lone lead byte is refused by its length.
  ef_char one{{0x88}, 1, 0, JOHAB};
  EXPECT_FALSE(j2u(&dst, &one));

  int count = 0;
  long lo = -1, hi = -1;
  for (uint32_t code = 0; code <= 0xFFFF; code++) {
    // The code is split high byte first, the order in which both encodings store it. Property 0x01
    // is a non-zero value chosen to be visible after both conversions, so losing it in either one
    // is caught.
    ef_char j{
        {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)}, 2, 0x01, JOHAB};
    ef_char u{}, back{}, ucs{};
    if (!j2u(&u, &j)) continue;
    count++;
    if (lo < 0) lo = code;
    hi = code;
    // What one direction accepts, the other must accept and turn back into the identical code;
    // there is no inverse flag to excuse an exception here.
    ASSERT_TRUE(u2j(&back, &u));
    EXPECT_EQ(char_value(back), code);
    EXPECT_EQ(back.cs, JOHAB);
    EXPECT_EQ(back.property, 0x01);
    // A KS C 5601 syllable in both encodings, hence in U+AC00..U+D7A3.
    ASSERT_TRUE(uhc(&ucs, static_cast<uint16_t>(char_value(u))));
    EXPECT_GE(char_value(ucs), 0xAC00u);
    EXPECT_LE(char_value(ucs), 0xD7A3u);
  }
  // KS C 5601 holds its Hangul in 25 rows of 94, which gives 2350 syllables. Johab can write many
  // more, and those are the codes the loop skips.
  EXPECT_EQ(count, 2350);
  EXPECT_EQ(lo, 0x8861);
  EXPECT_EQ(hi, 0xD3B7);
  // One below 0xB0A1, the code of U+AC00, so a trail-byte check that is off by one would let it
  // through.
  ef_char notsyl{{0xB0, 0xA0}, 2, 0, UHC};
  EXPECT_FALSE(u2j(&dst, &notsyl));
}

// Every module carries its own byte helpers, equal to libtessel's.
TEST(TableModules, OwnByteHelpers) {
  using to_bytes_fn = unsigned char* (*)(unsigned char*, size_t, uint32_t);
  using from_bytes_fn = uint32_t (*)(const unsigned char*, size_t);
  for (const char* mod : {"tessel_8bits", "tessel_jajp", "tessel_zh", "tessel_kokr"}) {
    SCOPED_TRACE(mod);
    auto to_bytes = table_symbol<to_bytes_fn>(mod, "ef_int_to_bytes");
    auto from_bytes = table_symbol<from_bytes_fn>(mod, "ef_bytes_to_int");
    ASSERT_NE(to_bytes, nullptr);
    ASSERT_NE(from_bytes, nullptr);
    // The filler value 9 makes a write beyond the requested length visible.
    unsigned char b[4] = {9, 9, 9, 9};
    // Bytes go out high first and surplus upper bits are dropped: 0x12345 in two bytes becomes
    // 0x23, 0x45. Success returns the buffer itself.
    EXPECT_EQ(to_bytes(b, 2, 0x12345), b);
    EXPECT_EQ(b[0], 0x23);
    EXPECT_EQ(b[1], 0x45);
    EXPECT_EQ(b[2], 9);
    // A length of 3 is refused with null, and the buffer has to keep its earlier contents, as the
    // next check shows.
    EXPECT_EQ(to_bytes(b, 3, 0x11223344), nullptr);
    EXPECT_EQ(b[0], 0x23);
    EXPECT_EQ(to_bytes(b, 4, 0x11223344), b);
    EXPECT_EQ(from_bytes(b, 4), 0x11223344u);
    // Reading a shorter length takes bytes from the front, so one byte of 0x11223344 is 0x11 and
    // not the low byte 0x44.
    EXPECT_EQ(from_bytes(b, 1), 0x11u);
    EXPECT_EQ(from_bytes(b, 2), 0x1122u);
    // An unsupported length reads as 0, which looks the same as a real zero, so a caller has to
    // know that its length is valid.
    EXPECT_EQ(from_bytes(b, 3), 0u);
    EXPECT_EQ(to_bytes(b, 1, 0xABCD), b);
    EXPECT_EQ(b[0], 0xCD);
  }
}

}  // namespace
