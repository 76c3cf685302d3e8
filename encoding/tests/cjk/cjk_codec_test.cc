// Shift_JIS, Big5, GBK, GB 18030, UHC, Johab and HZ: decoding and encoding
// examples byte for byte, arithmetic round trips over whole code areas,
// the illegal-character path and the streaming property.
#include <gtest/gtest.h>

#include <tessel/ef_big5_conv.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_utf8_parser.h>

#include "test_util.h"

using namespace tessel_test;

namespace {

using strings = std::vector<std::string>;

// Checks the CJK parsers, which turn bytes into ef_char values, against the converters, which turn
// such values back into bytes. Decoding tests render each character as a string, so that a whole
// sequence compares in one step against strings built by the small helpers here. The example
// tables pin down single mappings and error handling, while the round trips compute their input
// and send the converter's output back through the matching parser. The last tests vary how input
// is split and how much output room a call gets, since parser and converter both carry state
// between calls.
std::string U(uint32_t cp) { return describe(ucs4(cp)); }
// The property byte has to be set before describe() runs, so that the expectation is built from
// the same kind of value as the parser returns. U+0300 from GB 18030, for example, is expected
// with the combining and ambiguous-width bits together.
std::string U(uint32_t cp, unsigned prop) {
  ef_char c = ucs4(cp);
  c.property = static_cast<unsigned char>(prop);
  return describe(c);
}
// The set is US_ASCII whatever the byte: the tables also use it for byte 80 read by the GBK and
// UHC parsers and for the control byte 0A in HZ.
std::string A(const char *code) { return C(US_ASCII, code); }

// One decoding example. make is a factory rather than a parser, so no state such as the HZ mode
// can pass from one case to the next; expect lists the characters in input order, and bytes that
// are dropped simply have no entry.
struct decode_case {
  const char *name;
  ef_parser *(*make)(void);
  const char *input;
  strings expect;
};

// A malformed sequence usually costs only its lead byte, and the next byte is read afresh: 81 20
// in Shift_JIS gives 20, and 81 30 81 2F in GB 18030 gives 30 and 2F. Shift_JISX0213 leads FD to
// FF differ, as they take their trail with them, so FD 41 42 gives just 42.
TEST(CjkDecode, Examples) {
  // Shift_JIS packs two rows into a lead. For 82 A0, lead 82 covers rows 23 and 24, a trail from
  // 9F up picks the even one, and A0 - 9F + 21 is cell 22. Trail 7F is skipped, so 80 is cell 80 -
  // 40 - 1 + 21 = 60. Johab symbols pair rows too: DE 7E is row 21 + 2 * (DE - D9) = 2B and cell
  // 7E - 31 + 21 = 6E. All of these numbers are hexadecimal.
  const decode_case cases[] = {
      {"sjis hiragana",
       ef_sjis_parser_new,
       "82 A0 81 40",
       {C(JISX0208_1983, "24 22"), C(JISX0208_1983, "21 21")}},
      {"sjis NEC row 13", ef_sjis_parser_new, "87 40", {C(JISX0208_NEC_EXT, "2D 21")}},
      {"sjis NEC-selected IBM",
       ef_sjis_parser_new,
       "ED 40 EE FC",
       {C(JISX0208_NECIBM_EXT, "79 21"), C(JISX0208_NECIBM_EXT, "7C 7E")}},
      {"sjis IBM raw bytes",
       ef_sjis_parser_new,
       "FA 40 FC 4B",
       {C(SJIS_IBM_EXT, "FA 40"), C(SJIS_IBM_EXT, "FC 4B")}},
      {"sjis kana and ascii",
       ef_sjis_parser_new,
       "B1 41 7E",
       {C(JISX0201_KATA, "31"), A("41"), A("7E")}},
      {"sjis trail 7F is none, 80 is cell 60",
       ef_sjis_parser_new,
       "81 7F 81 80",
       {A("7F"), C(JISX0208_1983, "21 60")}},
      {"sjis even row",
       ef_sjis_parser_new,
       "9F FC E0 40",
       {C(JISX0208_1983, "5E 7E"), C(JISX0208_1983, "5F 21")}},
      {"sjis bad lead resyncs", ef_sjis_parser_new, "80 41 A0 42", {A("41"), A("42")}},
      {"sjis bad trail resyncs", ef_sjis_parser_new, "81 20", {A("20")}},
      {"sjisx0213 plane 2 by the annex arithmetic",
       ef_sjisx0213_parser_new,
       "F0 40 F0 9F F4 9F F4 93 FC FC 41",
       {C(JISX0213_2000_2, "21 21"), C(JISX0213_2000_2, "28 21"), C(JISX0213_2000_2, "6E 21"),
        C(JISX0213_2000_2, "2F 73"), C(JISX0213_2000_2, "7E 7E"), A("41")}},
      {"sjisx0213 leads FD..FF are dropped with their trail",
       ef_sjisx0213_parser_new,
       "FD 41 42",
       {A("42")}},
      {"sjisx0213 plane 1 with combining mark",
       ef_sjisx0213_parser_new,
       "82 A0 86 71 86 70",
       {C(JISX0213_2000_1, "24 22"), C(JISX0213_2000_1, "2B 52", EF_PROP_COMBINING),
        C(JISX0213_2000_1, "2B 51")}},
      {"big5 plain labels Hong Kong area Big5",
       ef_big5_parser_new,
       "88 40 A4 40",
       {C(BIG5, "88 40"), C(BIG5, "A4 40")}},
      {"big5hkscs areas",
       ef_big5hkscs_parser_new,
       "88 40 A4 40 C6 A1 F9 D6 F9 D5",
       {C(HKSCS, "88 40"), C(BIG5, "A4 40"), C(HKSCS, "C6 A1"), C(HKSCS, "F9 D6"),
        C(BIG5, "F9 D5")}},
      {"big5 bad trail", ef_big5_parser_new, "A4 30 A4 80 FF 41", {A("30"), A("41")}},
      {"gbk 80 is ascii",
       ef_gbk_parser_new,
       "80 81 40 FE FE",
       {A("80"), C(GBK, "81 40"), C(GBK, "FE FE")}},
      {"gbk trail below 40", ef_gbk_parser_new, "81 39", {A("39")}},
      {"gb18030 four-byte",
       ef_gb18030_2000_parser_new,
       "81 30 81 30 90 30 81 30 84 31 A4 39 E3 32 9A 35",
       {U(0x80), U(0x10000), U(0xFFFF), U(0x10FFFF)}},
      {"gb18030 two-byte and property",
       ef_gb18030_2000_parser_new,
       "B0 A1 81 30 BC 36",
       {C(GBK, "B0 A1"), U(0x300, EF_PROP_COMBINING | EF_PROP_AMBIGUOUS_WIDTH)}},
      {"gb18030 bad fourth byte", ef_gb18030_2000_parser_new, "81 30 81 2F", {A("30"), A("2F")}},
      {"gb18030 FF and bad third",
       ef_gb18030_2000_parser_new,
       "FF 81 30 20 30",
       {A("30"), A("20"), A("30")}},
      {"gb18030 outside the ranges",
       ef_gb18030_2000_parser_new,
       "84 31 A5 30 41 41",
       {A("31"), A("30"), A("41"), A("41")}},
      {"uhc",
       ef_uhc_parser_new,
       "80 81 41 B0 A1 FF 00",
       {A("80"), C(UHC, "81 41"), C(UHC, "B0 A1"), A("00")}},
      {"johab hangul", ef_johab_parser_new, "88 61 41", {C(JOHAB, "88 61"), A("41")}},
      {"johab symbol area",
       ef_johab_parser_new,
       "D9 31 D9 A1 D8 31 D8 A1 E0 31 E0 A1 F9 FE DE 7E",
       {C(KSC5601_1987, "21 21"), C(KSC5601_1987, "22 21"), C(KSC5601_1987, "49 21"),
        C(KSC5601_1987, "7E 21"), C(KSC5601_1987, "4A 21"), C(KSC5601_1987, "4B 21"),
        C(KSC5601_1987, "7D 7E"), C(KSC5601_1987, "2B 6E")}},
      {"johab symbol trail outside the area", ef_johab_parser_new, "D9 20", {A("20")}},
      {"hz modes", ef_hz_parser_new, "7E 7B 30 21 7E 7D 41", {C(GB2312_80, "30 21"), A("41")}},
      {"hz tilde forms",
       ef_hz_parser_new,
       "7E 78 7E 7E 7E 0A 41",
       {A("7E"), A("78"), A("7E"), A("41")}},
      {"hz control byte in GB mode",
       ef_hz_parser_new,
       "7E 7B 0A 30 21",
       {A("0A"), C(GB2312_80, "30 21")}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case name
  // tells which row of the table failed.
  for (const auto &c : cases) EXPECT_EQ(decode(c.make, from_hex(c.input)), c.expect) << c.name;
}

// A sequence cut off by the end of input is neither an error nor a character. The parser stops
// with at_end set and counts the unfinished bytes in remaining, so a caller can put them in front
// of the next block.
TEST(CjkDecode, IncompleteTailWaits) {
  const struct {
    ef_parser *(*make)(void);
    const char *input;
    // Bytes left unread, counted from the start of the unfinished sequence: 81 30 81 leaves all 3.
    // A finished HZ switch is not part of it, so 7E 7B 30 leaves 1, because the mode change has
    // already taken effect.
    size_t tail;
  } cases[] = {
      {ef_sjis_parser_new, "41 82", 1},  {ef_big5_parser_new, "A4", 1},
      {ef_gbk_parser_new, "81", 1},      {ef_gb18030_2000_parser_new, "81 30 81", 3},
      {ef_uhc_parser_new, "B0", 1},      {ef_johab_parser_new, "D9", 1},
      {ef_hz_parser_new, "7E 7B 30", 1}, {ef_hz_parser_new, "41 7E", 1},
  };
  for (const auto &c : cases) {
    ef_parser *p = c.make();
    bytes in = from_hex(c.input);
    p->set_input(p, in.data(), in.size());
    ef_char ch;
    // Only the state after the last character matters, so the characters read on the way, such as
    // the 41 before 82, are thrown away.
    while (ef_parser_next_char(p, &ch)) {
    }
    EXPECT_TRUE(p->at_end) << c.input;
    EXPECT_EQ(p->remaining, c.tail) << c.input;
    p->destroy(p);
  }
}

// Covers codes already in the target's own set, codes of related sets, and UCS-4 values that must
// be mapped first. For HZ the output also shows when the mode changes: "~{" comes before the first
// pair and "~}" before the next ASCII character, but text ending in GB mode gets no closing "~}",
// as in 7E 7B 30 21 30 22.
TEST(CjkEncode, Examples) {
  // The row arithmetic runs backwards here. Row 79 gives lead 81 + (79 - 21) / 2 = AD, and leads
  // past 9F move up by 40, hence ED; the row is odd, so cell 21 gets trail 40. In GB 18030, U+00A5
  // becomes 81 30 84 36, which is position 3 * 10 + 6 = 36 and not 37 above U+0080, because U+00A4
  // has a two-byte code and is left out of the count.
  const encode_case cases[] = {
      {"sjis jis x 0208",
       ef_sjis_conv_new,
       {make_char(JISX0208_1983, "24 22"), make_char(JISX0208_1983, "21 60")},
       "82 A0 81 80"},
      {"sjis extensions",
       ef_sjis_conv_new,
       {make_char(JISX0208_NEC_EXT, "2D 21"), make_char(JISX0208_NECIBM_EXT, "79 21"),
        make_char(SJIS_IBM_EXT, "FA 40")},
       "87 40 ED 40 FA 40"},
      {"sjis other JIS sets",
       ef_sjis_conv_new,
       {make_char(JISC6226_1978, "30 21"), make_char(JISX0213_2000_1, "24 22"),
        make_char(JISX0201_KATA, "31"), make_char(JISX0201_ROMAN, "5C")},
       "88 9F 82 A0 B1 5C"},
      {"sjis from UCS-4",
       ef_sjis_conv_new,
       {ucs4(0x3042), ucs4('\n'), ucs4(0xFF71), ucs4(0x2460)},
       "82 A0 0A B1 87 40"},
      {"sjisx0213 plane 2",
       ef_sjisx0213_conv_new,
       {make_char(JISX0213_2000_2, "21 21"), make_char(JISX0213_2000_2, "28 21"),
        make_char(JISX0213_2000_2, "6E 21"), make_char(JISX0213_2000_2, "7E 7E")},
       "F0 40 F0 9F F4 9F FC FC"},
      {"sjisx0213 plane 1",
       ef_sjisx0213_conv_new,
       {make_char(JISX0208_1983, "24 22"), make_char(JISX0213_2000_1, "5F 21"),
        make_char(JISX0213_2000_1, "21 60")},
       "82 A0 E0 40 81 80"},
      {"big5hkscs",
       ef_big5hkscs_conv_new,
       {make_char(BIG5, "A4 40"), make_char(HKSCS, "88 40"), ucs4(0x4E00),
        make_char(CNS11643_1992_1, "44 21")},
       "A4 40 88 40 A4 40 A4 40"},
      {"big5 constructor builds the same converter",
       ef_big5_conv_new,
       {make_char(HKSCS, "88 40")},
       "88 40"},
      {"gbk",
       ef_gbk_conv_new,
       {make_char(GB2312_80, "30 21"), ucs4(0x554A), make_char(GBK, "81 40"), ucs4(0x0D)},
       "B0 A1 B0 A1 81 40 0D"},
      {"gb18030 four-byte",
       ef_gb18030_2000_conv_new,
       {ucs4(0xA5), ucs4(0x10000), ucs4(0xFFFF), ucs4(0x80)},
       "81 30 84 36 90 30 81 30 84 31 A4 39 81 30 81 30"},
      {"gb18030 two-byte first",
       ef_gb18030_2000_conv_new,
       {ucs4(0x554A), make_char(GB2312_80, "30 21")},
       "B0 A1 B0 A1"},
      {"uhc",
       ef_uhc_conv_new,
       {make_char(KSC5601_1987, "30 21"), ucs4(0xAC00), make_char(JOHAB, "88 61"), ucs4(0xAC02)},
       "B0 A1 B0 A1 B0 A1 81 41"},
      {"johab",
       ef_johab_conv_new,
       {make_char(KSC5601_1987, "21 21"), ucs4(0xAC00), make_char(UHC, "B0 A1"),
        make_char(JOHAB, "88 61"), make_char(KSC5601_1987, "30 21"), make_char(UHC, "81 41")},
       "D9 31 88 61 88 61 88 61 88 61 88 63"},
      {"hz",
       ef_hz_conv_new,
       {make_char(GB2312_80, "30 21"), make_char(US_ASCII, "41")},
       "7E 7B 30 21 7E 7D 41"},
      {"hz tilde", ef_hz_conv_new, {make_char(US_ASCII, "7E")}, "7E 7E"},
      {"hz tilde in GB mode",
       ef_hz_conv_new,
       {ucs4(0x554A), make_char(US_ASCII, "7E"), ucs4('~')},
       "7E 7B 30 21 7E 7D 7E 7E 7E 7E"},
      {"hz from GBK",
       ef_hz_conv_new,
       {make_char(GBK, "B0 A1"), make_char(GB2312_80, "30 22")},
       "7E 7B 30 21 30 22"},
  };
  expect_encode_cases(cases);
}

// The last column holds the characters the hook must receive, in order and in the set they were
// given in, not as a mapped form: BIG5 A3 C0 arrives as BIG5. Conversion continues after the
// hook's 3F, as the 41 in the first case shows.
TEST(CjkEncode, UnrepresentableGoesToTheHook) {
  // The HZ case expects the hook's byte to leave the mode alone: 3F stands between two pairs, and
  // the second pair follows without another "~{". The plane-2 rows 22 and 30 are among those for
  // which Shift_JISX0213 has no lead byte.
  const encode_case cases[] = {
      {"sjis",
       ef_sjis_conv_new,
       {make_char(KSC5601_1987, "30 21"), make_char(US_ASCII, "41")},
       "3F 41",
       {C(KSC5601_1987, "30 21")}},
      {"sjisx0213",
       ef_sjisx0213_conv_new,
       {make_char(KSC5601_1987, "30 21")},
       "3F",
       {C(KSC5601_1987, "30 21")}},
      {"sjisx0213 plane 2 rows without a Shift_JIS form",
       ef_sjisx0213_conv_new,
       {make_char(JISX0213_2000_2, "22 21"), make_char(JISX0213_2000_2, "30 21"),
        make_char(US_ASCII, "41")},
       "3F 3F 41",
       {C(JISX0213_2000_2, "22 21"), C(JISX0213_2000_2, "30 21")}},
      {"big5",
       ef_big5hkscs_conv_new,
       {make_char(JISX0208_1983, "24 22")},
       "3F",
       {C(JISX0208_1983, "24 22")}},
      {"gbk leaves UCS-4 outside GBK to the hook", ef_gbk_conv_new, {ucs4(0xA5)}, "3F", {U(0xA5)}},
      {"gb18030 code points outside the ranges",
       ef_gb18030_2000_conv_new,
       {ucs4(0xD800), ucs4(0x110000)},
       "3F 3F",
       {U(0xD800), U(0x110000)}},
      {"gb18030: a code of another set without a character",
       ef_gb18030_2000_conv_new,
       {make_char(BIG5, "A3 C0")},
       "3F",
       {C(BIG5, "A3 C0")}},
      {"uhc", ef_uhc_conv_new, {make_char(GB2312_80, "30 21")}, "3F", {C(GB2312_80, "30 21")}},
      {"johab", ef_johab_conv_new, {make_char(GBK, "B0 A1")}, "3F", {C(GBK, "B0 A1")}},
      {"hz keeps its mode",
       ef_hz_conv_new,
       {ucs4(0x554A), make_char(GBK, "81 40"), ucs4(0x554A)},
       "7E 7B 30 21 3F 30 21",
       {C(GBK, "81 40")}},
  };
  expect_encode_cases(cases);
}

// This path differs from the hook: a KS C 5601 row with no Johab place produces a message and no
// byte at all, not even 3F, and the following 41 is still converted.
TEST(CjkEncode, JohabRowOutsideTheSymbolAreaIsReportedAndDropped) {
  // Capture has to begin before the conversion and end with GetCapturedStderr, which also gives
  // stderr back to the tests that follow.
  testing::internal::CaptureStderr();
  bytes out = convert_chars(ef_johab_conv_new,
                            {make_char(KSC5601_1987, "2F 21"), make_char(US_ASCII, "41")});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hex(out), "41");
  // The text is matched letter for letter, spelling included, so it has to change together with
  // the library's message.
  EXPECT_NE(err.find("convertion failed.\n"), std::string::npos) << err;
}

// Every row and cell through the converter and back through the parser;
// expect_cs gives the set the parser labels the row with.
void expect_jis_round_trip(ef_conv *(*conv)(void), ef_parser *(*parser)(void), int cs,
                           int (*expect_cs)(unsigned, unsigned)) {
  // Visits 94 * 94 = 8836 codes. An ASSERT that fails here leaves only this helper, so a test that
  // calls it twice still makes its second call.
  for (unsigned row = 0x21; row <= 0x7E; row++) {
    for (unsigned cell = 0x21; cell <= 0x7E; cell++) {
      // Row and cell form one big-endian number: row 24 and cell 22 give 2422, stored as the two
      // bytes 24 22.
      ef_char ch = char_of(cs, (row << 8) | cell, 2);
      bytes out = convert_chars(conv, {ch});
      ASSERT_EQ(out.size(), 2u) << hex(ch.ch, 2);
      ef_parser *p = parser();
      p->set_input(p, out.data(), out.size());
      ef_char back{};
      ASSERT_TRUE(ef_parser_next_char(p, &back)) << hex(ch.ch, 2) << " -> " << hex(out);
      // Only plane 1 of JIS X 0213 may come back as UCS-4. For the other sets such a result falls
      // through to the comparisons below and fails there.
      if (cs == JISX0213_2000_1 && back.cs == ISO10646_UCS4) {
        // A code of a base letter and a mark: read as the two, written back
        // as the code.
        ef_char mark{};
        ASSERT_TRUE(ef_parser_next_char(p, &mark)) << hex(out);
        // Base and mark have to go through one conversion together, because the converter must see
        // the pair to find the single two-byte code again.
        EXPECT_EQ(hex(convert_chars(conv, {back, mark})), hex(out));
        p->destroy(p);
        continue;
      }
      p->destroy(p);
      // The code must survive unchanged even where the set does not. Row 2D goes in as
      // JISX0208_1983 and comes back with the same bytes but labelled as the NEC extension, which
      // is why the set is compared separately through expect_cs.
      EXPECT_EQ(hex(back.ch, back.size), hex(ch.ch, 2)) << hex(out);
      EXPECT_EQ(back.cs, expect_cs(row, cell)) << hex(ch.ch, 2) << " -> " << hex(out);
    }
  }
}

TEST(CjkRoundTrip, ShiftJisArithmetic) {
  // The lambdas are passed as plain function pointers, which works only as long as they capture
  // nothing.
  expect_jis_round_trip(ef_sjis_conv_new, ef_sjis_parser_new, JISX0208_1983,
                        [](unsigned row, unsigned cell) -> int {
                          // The NEC label ends at cell 7C, so cells 7D and 7E of row 2D are still
                          // expected as JISX0208_1983.
                          if (row == 0x2D && cell <= 0x7C) return JISX0208_NEC_EXT;
                          return row >= 0x79 && row <= 0x7C ? JISX0208_NECIBM_EXT : JISX0208_1983;
                        });
  expect_jis_round_trip(ef_sjisx0213_conv_new, ef_sjisx0213_parser_new, JISX0213_2000_1,
                        [](unsigned, unsigned) -> int { return JISX0213_2000_1; });
}

TEST(CjkRoundTrip, ShiftJisX0213PlaneTwoRows) {
  // Plane-2 rows reach leads F0..FC: the leads and trails of the annex, then
  // every cell of every row with a Shift_JIS form back through the parser.
  const struct {
    // The rows are not contiguous, and neighbours under one lead need not be adjacent: F0 holds
    // rows 21 and 28, F2 holds 25 and 2C, and F4 holds 2F and 6E. From 6F on the pairing is
    // regular, which ends with 7E in FC.
    unsigned row, lead;
  } rows[] = {{0x21, 0xF0}, {0x23, 0xF1}, {0x24, 0xF1}, {0x25, 0xF2}, {0x28, 0xF0}, {0x2C, 0xF2},
              {0x2D, 0xF3}, {0x2E, 0xF3}, {0x2F, 0xF4}, {0x6E, 0xF4}, {0x6F, 0xF5}, {0x7E, 0xFC}};
  for (const auto &r : rows) {
    // The first and last cells of a row fix its whole trail range. An odd row runs from 40 to 9E,
    // one longer than its 94 cells because 7F is skipped, and an even row runs from 9F to FC.
    ef_char lo = char_of(JISX0213_2000_2, (r.row << 8) | 0x21, 2);
    ef_char hi = char_of(JISX0213_2000_2, (r.row << 8) | 0x7E, 2);
    bytes out = convert_chars(ef_sjisx0213_conv_new, {lo, hi});
    ASSERT_EQ(out.size(), 4u) << std::hex << r.row;
    EXPECT_EQ(out[0], r.lead) << std::hex << r.row;
    EXPECT_EQ(out[2], r.lead) << std::hex << r.row;
    EXPECT_EQ(out[1], (r.row & 1) ? 0x40 : 0x9F) << std::hex << r.row;
    EXPECT_EQ(out[3], (r.row & 1) ? 0x9E : 0xFC) << std::hex << r.row;
  }
  // These are decimal row numbers, and adding 0x20 makes the code byte: 15 becomes 2F and 78
  // becomes 6E. Nine low rows and the seventeen from 78 to 94 make 26, exactly two for each of the
  // 13 leads F0 to FC.
  std::vector<unsigned> with_form = {1, 3, 4, 5, 8, 12, 13, 14, 15};
  for (unsigned n = 78; n <= 94; n++) with_form.push_back(n);
  std::vector<ef_char> chars;
  for (unsigned n : with_form) {
    for (unsigned cell = 0x21; cell <= 0x7E; cell++) {
      chars.push_back(char_of(JISX0213_2000_2, ((0x20 + n) << 8) | cell, 2));
    }
  }
  // The 26 * 94 = 2444 characters go out as one stream. The size check comes first, because a lost
  // or extra byte would shift the pairs after it and make the comparison below hard to read.
  bytes out = convert_chars(ef_sjisx0213_conv_new, chars);
  ASSERT_EQ(out.size(), 2 * chars.size());
  strings want;
  for (const ef_char &c : chars) want.push_back(describe(c));
  EXPECT_EQ(decode(ef_sjisx0213_parser_new, out), want);
}

TEST(CjkRoundTrip, JohabSymbolArea) {
  for (unsigned row = 0x21; row <= 0x7E; row++) {
    // Rows 2D to 48 have no lead in the symbol area. Rows 21 to 2C use D9 to DE, rows 49 and 7E
    // share D8, and rows 4A to 7D use E0 to F9.
    if (row > 0x2C && row < 0x49) continue;
    for (unsigned cell = 0x21; cell <= 0x7E; cell++) {
      ef_char ch = char_of(KSC5601_1987, (row << 8) | cell, 2);
      // Straight to the bytes (no table lookup) and back.
      testing::internal::CaptureStderr();
      ef_parser *p = ef_codepoint_parser_new();
      // The size argument carries two values for this parser: the low 16 bits are the code length,
      // 2, and the charset sits above them. The cast comes before the shift so that the shift is
      // done in size_t.
      p->set_input(p, ch.ch, 2 | (static_cast<size_t>(KSC5601_1987) << 16));
      ef_conv *c = ef_johab_conv_new();
      unsigned char out[8];
      size_t n = c->convert(c, out, sizeof(out), p);
      c->destroy(c);
      p->destroy(p);
      testing::internal::GetCapturedStderr();
      ASSERT_EQ(n, 2u) << hex(ch.ch, 2);
      strings back = decode(ef_johab_parser_new, bytes(out, out + n));
      ASSERT_EQ(back.size(), 1u) << hex(ch.ch, 2) << " -> " << hex(out, n);
      // A different Johab code is accepted only if it means the same character, so both codes are
      // mapped to UCS-4 and compared there. Both mappings must succeed, otherwise there would be
      // nothing to compare.
      if (back[0] != describe(ch)) {
        // The table module wrote a Johab code of its own; it must name the
        // same character.
        ef_char via, direct;
        ASSERT_TRUE(ef_map_to_ucs4(&direct, &ch)) << hex(ch.ch, 2);
        ef_parser *jp = ef_johab_parser_new();
        jp->set_input(jp, out, n);
        ef_char j;
        ASSERT_TRUE(ef_parser_next_char(jp, &j));
        jp->destroy(jp);
        ASSERT_TRUE(ef_map_to_ucs4(&via, &j)) << hex(out, n);
        EXPECT_EQ(describe(via), describe(direct)) << hex(ch.ch, 2) << " -> " << hex(out, n);
      }
    }
  }
}

// Two checks complement each other: chosen code points go from UCS-4 to bytes and back, then a
// sweep goes from bytes to a character and back.
TEST(CjkRoundTrip, Gb18030RangeEnds) {
  // Both ends of every range, decoded and encoded again.
  const uint32_t probes[] = {0x80,   0xA3,   0xA5,   0x2010, 0x3000,  0x4DB5,  0x9FA6,
                             0xE76C, 0xE865, 0xFE30, 0xFFFF, 0x10000, 0x10FFFF};
  for (uint32_t cp : probes) {
    bytes out = convert_chars(ef_gb18030_2000_conv_new, {ucs4(cp)});
    strings back = decode(ef_gb18030_2000_parser_new, out);
    ef_char m;
    // A two-byte result is checked through the GBK map, since the parser labels such a code GBK
    // instead of returning UCS-4. U+3000 takes this branch with A1 A1.
    if (out.size() == 2) {
      // In GBK: the two-byte code must map back to the code point.
      ef_char g = make_char(GBK, hex(out).c_str());
      ASSERT_TRUE(ef_map_to_ucs4(&m, &g)) << std::hex << cp;
      EXPECT_EQ(ef_bytes_to_int(m.ch, 4), cp);
    } else {
      ASSERT_EQ(out.size(), 4u) << std::hex << cp;
      ASSERT_EQ(back.size(), 1u);
      // The parser attaches the code point's Unicode properties to a four-byte character, so the
      // expected string needs them as well.
      EXPECT_EQ(back[0], U(cp, ef_get_ucs_property(cp))) << std::hex << cp;
    }
  }
  // Every four-byte BMP sequence that decodes encodes back to itself.
  size_t decoded = 0;
  // Tries 4 * 10 * 126 * 10 = 50400 sequences. Leads 81 to 84 are enough, because the BMP part
  // ends at 84 31 A4 39.
  for (unsigned b1 = 0x30; b1 <= 0x39; b1++) {
    for (unsigned b2 = 0x81; b2 <= 0xFE; b2++) {
      for (unsigned b3 = 0x30; b3 <= 0x39; b3++) {
        for (unsigned b0 = 0x81; b0 <= 0x84; b0++) {
          unsigned char seq[4] = {static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
                                  static_cast<unsigned char>(b2), static_cast<unsigned char>(b3)};
          ef_parser *p = ef_gb18030_2000_parser_new();
          p->set_input(p, seq, 4);
          ef_char ch;
          // next_char is called directly, since a rejected sequence must count as a failure. The
          // decoding examples show reading resume inside a bad sequence, where 84 31 A5 30 yields
          // 31 and 30, and such characters must not be counted here.
          int ok = p->next_char(p, &ch);
          p->destroy(p);
          if (!ok) continue;
          decoded++;
          bytes out = convert_chars(ef_gb18030_2000_conv_new, {ch});
          EXPECT_EQ(hex(out), hex(seq, 4));
        }
      }
    }
  }
  // The last valid sequence, 84 31 A4 39, has position 31 * 1260 + 35 * 10 + 9 = 39419 counted
  // from 81 30 81 30, so 39420 sequences decode. The total catches a range that is lost, which the
  // loop alone would skip in silence.
  EXPECT_EQ(decoded, 39420u);
}

// The streaming property: samples mixing every kind of sequence, including
// malformed ones, for each parser and for each converter fed through it.
TEST(CjkStreaming, EverySplitAndCapacity) {
  const struct {
    const char *name;
    ef_parser *(*parser)(void);
    ef_conv *(*conv)(void);
    const char *sample;
    // The most bytes one character can need at once. It is 4 for GB 18030's long form and also for
    // HZ, where a switch and its pair, 7E 7B 30 21, must fit together.
    size_t max_unit;
  } cases[] = {
      {"sjis", ef_sjis_parser_new, ef_sjis_conv_new, "41 82 A0 B1 87 40 FA 40 80 ED 40 81 7F 82",
       2},
      {"sjisx0213", ef_sjisx0213_parser_new, ef_sjisx0213_conv_new,
       "41 82 A0 F0 40 FD 41 86 71 E0 40 82", 2},
      {"big5", ef_big5_parser_new, ef_big5_conv_new, "41 A4 40 88 40 A4 30 FF A4", 2},
      {"big5hkscs", ef_big5hkscs_parser_new, ef_big5hkscs_conv_new, "41 A4 40 88 40 C6 A1 80 A4",
       2},
      {"gbk", ef_gbk_parser_new, ef_gbk_conv_new, "41 80 B0 A1 81 40 81 39 81", 2},
      {"gb18030", ef_gb18030_2000_parser_new, ef_gb18030_2000_conv_new,
       "41 81 30 81 30 B0 A1 90 30 81 30 81 30 81 2F FF 84 31 A4 39 81 30", 4},
      {"uhc", ef_uhc_parser_new, ef_uhc_conv_new, "41 B0 A1 81 41 80 B0", 2},
      {"johab", ef_johab_parser_new, ef_johab_conv_new, "41 88 61 D9 31 E0 A1 D9 20 88", 2},
      {"hz", ef_hz_parser_new, ef_hz_conv_new,
       "41 7E 7B 30 21 30 22 7E 7D 7E 7E 7E 0A 42 7E 78 7E 7B 30", 4},
  };
  for (const auto &c : cases) {
    // The checks live in shared helpers, so without the trace a failure would not say which codec
    // it belongs to.
    SCOPED_TRACE(c.name);
    bytes in = from_hex(c.sample);
    tessel_test::expect_split_invariant(c.parser, in);
    tessel_test::expect_capacity_invariant(c.parser, c.conv, in, c.max_unit);
  }
}

TEST(CjkStreaming, FromUtf8EveryCapacity) {
  // Mode switches of HZ and the four-byte forms of GB 18030 under every
  // output capacity.
  const char *text =
      "a~\xE5\x95\x8A\xE5\x95\x8A~b\xC2\xA5\xF0\x90\x80\x80\xE3\x81\x82\xEA\xB0\x80\xE4\xB8\x80";
  bytes in = tessel_test::to_bytes(text);
  ef_conv *(*convs[])(void) = {
      ef_sjis_conv_new,         ef_sjisx0213_conv_new, ef_big5hkscs_conv_new, ef_gbk_conv_new,
      ef_gb18030_2000_conv_new, ef_uhc_conv_new,       ef_johab_conv_new,     ef_hz_conv_new};
  for (auto conv : convs) tessel_test::expect_capacity_invariant(ef_utf8_parser_new, conv, in, 4);
}

TEST(CjkEncode, HzWritesASwitchOnlyWithItsCharacter) {
  // Three bytes of room cannot hold "~{" and a pair: nothing is written and
  // the mode stays, so the next call starts with the switch again.
  ef_conv *c = ef_hz_conv_new();
  ef_parser *p = ef_utf8_parser_new();
  bytes in = tessel_test::to_bytes("\xE5\x95\x8A");
  p->set_input(p, in.data(), in.size());
  unsigned char out[8];
  // A return of 0 must also leave the character unread in the parser, because the next call uses
  // the same parser without new input.
  EXPECT_EQ(c->convert(c, out, 3, p), 0u);
  ASSERT_EQ(c->convert(c, out, 8, p), 4u);
  EXPECT_EQ(hex(out, 4), "7E 7B 30 21");
  // init goes back to ASCII mode.
  c->init(c);
  p->set_input(p, in.data(), in.size());
  ASSERT_EQ(c->convert(c, out, 8, p), 4u);
  EXPECT_EQ(hex(out, 4), "7E 7B 30 21");
  p->destroy(p);
  c->destroy(c);
}

}  // namespace
