// Character properties and the byte/integer helpers.
#include <gtest/gtest.h>

#include <tessel/ef_char.h>

#include "unicode/ucs_property_table.h"

namespace {

TEST(UcsProperty, TellingRowsOfTheRangeTable) {
  struct Row {
    // Used just by the fixed rows; the rows searched for by their start leave it at 0.
    unsigned index;
    uint32_t first, last;
    uint8_t flags;
  };
  // Rows whose position in the table is fixed.
  const Row fixed[] = {{0, 0, 0, 0}, {223, 0x2109, 0x2109, 0x04}, {443, 0x100000, 0x10FFFD, 0x04}};
  // This comes first and is an ASSERT because the loop below indexes up to 443, the last valid
  // row.
  ASSERT_EQ(tessel::ucs_property_range_count, 444u);
  for (const Row &r : fixed) {
    const auto &e = tessel::ucs_property_ranges[r.index];
    EXPECT_EQ(e.first, r.first) << r.index;
    EXPECT_EQ(e.last, r.last) << r.index;
    EXPECT_EQ(e.flags, r.flags) << r.index;
  }
  // Rows that must be present as whole ranges.
  const Row present[] = {
      {0, 0xA1, 0xA1, 0x04},       {0, 0x300, 0x36F, 0x05},    {0, 0x483, 0x489, 0x01},
      {0, 0x1100, 0x115F, 0x02},   {0, 0x1160, 0x11FF, 0x03},  {0, 0x3000, 0x3029, 0x02},
      {0, 0x302A, 0x302F, 0x03},   {0, 0x3099, 0x309A, 0x03},  {0, 0xFE00, 0xFE0F, 0x05},
      {0, 0xFF01, 0xFF60, 0x02},   {0, 0xFFFD, 0xFFFD, 0x04},  {0, 0x1F200, 0x1F202, 0x02},
      {0, 0xE0100, 0xE01EF, 0x05}, {0, 0xF0000, 0xFFFFD, 0x04}};
  for (const Row &r : present) {
    bool found = false;
    for (const auto &e : tessel::ucs_property_ranges) {
      // The search stops at the first range with this start, and its end and flags must then match
      // too. If U+0300 to U+036F were split in two, the start would still be found but the test
      // would fail.
      if (e.first == r.first) {
        found = e.last == r.last && e.flags == r.flags;
        break;
      }
    }
    EXPECT_TRUE(found) << std::hex << "U+" << r.first;
  }
}

// The exported lookup (a two-level table) agrees with a search of the range
// table for every code point and beyond.
TEST(UcsProperty, LookupAgreesWithRangesEverywhere) {
  const auto &ranges = tessel::ucs_property_ranges;
  // Row 0 covers U+0000 with flags 0, the same answer as for a code point in no range, so the walk
  // can begin at row 1.
  unsigned next = 1;
  for (uint32_t cp = 0; cp < 0x110100; cp++) {
    while (next < tessel::ucs_property_range_count && ranges[next].last < cp) next++;
    // By now the cursor stands on the first range that ends at or after cp. If that range has also
    // begun, its flags apply; otherwise cp lies in a gap and gets 0. As cp only rises, the cursor
    // need not go back, which relies on the ranges being sorted and disjoint.
    uint8_t want = (next < tessel::ucs_property_range_count && ranges[next].first <= cp)
                       ? ranges[next].flags
                       : 0;
    ASSERT_EQ(ef_get_ucs_property(cp), want) << std::hex << "U+" << cp;
  }
  EXPECT_EQ(ef_get_ucs_property(0xFFFFFFFFu), 0);
}

TEST(UcsProperty, SampleCodePoints) {
  const struct {
    uint32_t cp;
    uint8_t flags;
  } cases[] = {{0, 0},          {0x41, 0},     {0x300, 0x05},   {0x1160, 0x03},  {0xAC00, 0x02},
               {0x1F300, 0},    {0x1F9C0, 0},  {0x20000, 0x02}, {0x2FFFD, 0x02}, {0x30000, 0x02},
               {0x3FFFD, 0x02}, {0x110000, 0}, {0xE000, 0x04},  {0x10FFFD, 0x04}};
  for (auto &c : cases) EXPECT_EQ(ef_get_ucs_property(c.cp), c.flags) << std::hex << "U+" << c.cp;
}

TEST(Bytes, IntToBytesAndBack) {
  unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(ef_int_to_bytes(buf, 2, 0x12345), buf);
  EXPECT_EQ(buf[0], 0x23);
  EXPECT_EQ(buf[1], 0x45);
  EXPECT_EQ(buf[2], 0xEE);
  EXPECT_EQ(ef_bytes_to_int(buf, 2), 0x2345u);

  EXPECT_EQ(ef_int_to_bytes(buf, 4, 0x89ABCDEF), buf);
  EXPECT_EQ(ef_bytes_to_int(buf, 4), 0x89ABCDEFu);
  // Only the low byte of 0x1FF is stored, and buf[1] keeps the 0xAB left by the four-byte write
  // above.
  EXPECT_EQ(ef_int_to_bytes(buf, 1, 0x1FF), buf);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0xAB);
  EXPECT_EQ(ef_bytes_to_int(buf, 1), 0xFFu);

  unsigned char keep[4] = {1, 2, 3, 4};
  EXPECT_EQ(ef_int_to_bytes(keep, 3, 0xFFFFFFFF), nullptr);
  EXPECT_EQ(ef_int_to_bytes(keep, 0, 0xFFFFFFFF), nullptr);
  // The sum 1 + 2 + 3 + 4 shows that neither refused call wrote to the buffer.
  EXPECT_EQ(keep[0] + keep[1] + keep[2] + keep[3], 10);
  EXPECT_EQ(ef_bytes_to_int(keep, 3), 0u);
}

TEST(Charset, Classification) {
  // A revised JIS X 0208 is still a two-byte 94^n-set by its low byte.
  EXPECT_EQ(EF_CS_REVISE(JISX0208_1983), 386);
  EXPECT_TRUE(EF_CS_IS_94MB(386));
  EXPECT_EQ(ef_charset_char_len(386), 2u);
  // A 96-set with a private final byte 0x30..0x3E lands on a 94-set id.
  EXPECT_EQ(EF_CS96SB_ID(0x30), EF_CS94SB_ID(0x70));
  EXPECT_TRUE(EF_CS_IS_94SB(EF_CS96SB_ID(0x3E)));
  EXPECT_FALSE(EF_CS_IS_ISO2022(CS_UNKNOWN));
  EXPECT_FALSE(EF_CS_IS_ISO2022(0x4F));
  const struct {
    int cs;
    unsigned len;
  } lens[] = {{US_ASCII, 1}, {ISO8859_1_R, 1}, {GB2312_80, 2},     {ISO10646_UCS2, 2},
              {BIG5, 2},     {GBK, 2},         {ISO10646_UCS4, 4}, {CNS11643_1992_EUCTW_G2, 3},
              {VISCII, 1},   {KOI8_U, 1},      {ISCII_TELUGU, 1},  {KOI8_T, 0},
              {UHC, 0},      {CS_UNKNOWN, 0}};
  // A length of 0 means that no fixed length is reported, as for KOI8_T and UHC here, so callers
  // must handle it before using the result as a step.
  for (auto &l : lens) EXPECT_EQ(ef_charset_char_len(l.cs), l.len) << l.cs;
}

}  // namespace
