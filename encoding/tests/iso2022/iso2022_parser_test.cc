// The ISO 2022 decoding engine and every parser built on it: byte vectors
// in, characters (charset, code bytes, property) out; escape sequences cut
// by the end of a buffer; and the streaming property on a sample of each
// encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_iso2022cn_parser.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_xct_parser.h>

#include "iso2022_test_util.h"

using namespace tessel_test;
using namespace iso2022_test;

namespace {

// Feeds byte sequences to the ISO 2022 parsers and compares the characters they report, each
// described as text with its charset, code bytes and property. The table's rows are decoded in one
// buffer and then checked again with the input split, which must not change the result. The other
// tests look at the parser's own state: what stays unread when a buffer ends inside a control
// function, what a finished designation has already changed by then, and what init puts back. The
// last one repeats the split check on longer samples.
struct DecodeCase {
  const char *what;
  tessel_test::parser_maker make;
  bytes in;
  std::vector<std::string> chars;
  // Not an error count: a sequence that could still be completed by the next buffer is left
  // unread. EUC-TW's 8E A9 A1 leaves all three bytes, although with a fourth byte the whole
  // sequence would be dropped.
  size_t tail = 0;  // bytes left unconsumed at the end of the buffer
};

// The spelling matters to the compound-text parser. After "BIG5-0" it accepts a second copy of the
// header and then reads more than the stated length; without that copy the length counts as usual.
const bytes kBig5Name = to_bytes("big5-0");
const bytes kBIG5Name = to_bytes("BIG5-0");

std::vector<DecodeCase> decode_cases() {
  // Code bytes are reported in 7-bit form for the ISO 2022 sets, so A4 A2 in EUC-JP appears as 24
  // 22, but unchanged for sets outside ISO 2022, such as Big5's A4 40. Bytes that form no
  // character are skipped in the smallest step that lets decoding go on: in A4 0A A4 A2 only the
  // first A4 is lost. In the segment of stated length 2 without an STX, 61 62 63, decoding resumes
  // on 62, the segment's last byte.
  return {
      // EUC family.
      {"EUC-JP kanji", ef_eucjp_parser_new, {0xA4, 0xA2}, {C(JISX0208_1983, "24 22")}},
      {"EUC-JP kana by SS2", ef_eucjp_parser_new, {0x8E, 0xB1}, {C(JISX0201_KATA, "31")}},
      {"EUC-JP JIS X 0212 by SS3",
       ef_eucjp_parser_new,
       {0x8F, 0xB0, 0xA1},
       {C(JISX0212_1990, "30 21")}},
      {"EUC-JP lone lead dropped, the LF after it kept",
       ef_eucjp_parser_new,
       {0xA4, 0x0A, 0xA4, 0xA2},
       {C(US_ASCII, "0A"), C(JISX0208_1983, "24 22")}},
      {"EUC-JP controls and ASCII",
       ef_eucjp_parser_new,
       {0x41, 0x0A, 0x9B},
       {C(US_ASCII, "41"), C(US_ASCII, "0A"), C(US_ASCII, "9B")}},
      {"EUC-JP A0 and FF skipped under a 94^n set",
       ef_eucjp_parser_new,
       {0xA0, 0xFF, 0x41},
       {C(US_ASCII, "41")}},
      {"EUC-JP SP and DEL stay ASCII",
       ef_eucjp_parser_new,
       {0x20, 0x7F},
       {C(US_ASCII, "20"), C(US_ASCII, "7F")}},
      {"EUC-JP a control function drops the partial character before it",
       ef_eucjp_parser_new,
       {0xA4, 0x8E, 0xB1, 0xA4, 0x1B, '(', 'B', 0x41, 0x8E, 0x0F, 0x42},
       {C(JISX0201_KATA, "31"), C(US_ASCII, "41"), C(US_ASCII, "42")}},
      {"EUC-JP DEC special by ESC ) 0 and SO keeps G1",
       ef_eucjp_parser_new,
       {0x1B, ')', '0', 0x0E, 0x71, 0xA4, 0xA2, 0x0F, 0x71},
       {C(DEC_SPECIAL, "71"), C(JISX0208_1983, "24 22"), C(US_ASCII, "71")}},
      {"EUC-JP incomplete kanji waits", ef_eucjp_parser_new, {0x41, 0xA4}, {C(US_ASCII, "41")}, 1},
      {"EUC-JISX0213 plane 1 with combining mark",
       ef_eucjisx0213_parser_new,
       {0xA4, 0xA2, 0xAB, 0xD2, 0xAB, 0xD1},
       {C(JISX0213_2000_1, "24 22"), C(JISX0213_2000_1, "2B 52", EF_PROP_COMBINING),
        C(JISX0213_2000_1, "2B 51")}},
      {"EUC-JISX0213 plane 2 by SS3",
       ef_eucjisx0213_parser_new,
       {0x8F, 0xA1, 0xA1},
       {C(JISX0213_2000_2, "21 21")}},
      {"EUC-KR",
       ef_euckr_parser_new,
       {0xB0, 0xA1, 0x61},
       {C(KSC5601_1987, "30 21"), C(US_ASCII, "61")}},
      {"EUC-KR SS2 into an empty G2 drops only the shift",
       ef_euckr_parser_new,
       {0x8E, 0x41, 0x42},
       {C(US_ASCII, "41"), C(US_ASCII, "42")}},
      {"EUC-CN", ef_euccn_parser_new, {0xB0, 0xA1}, {C(GB2312_80, "30 21")}},
      {"EUC-TW plane 1", ef_euctw_parser_new, {0xA1, 0xA1}, {C(CNS11643_1992_1, "21 21")}},
      {"EUC-TW plane 2 by SS2",
       ef_euctw_parser_new,
       {0x8E, 0xA2, 0xA1, 0xA1},
       {C(CNS11643_1992_2, "21 21")}},
      {"EUC-TW plane 7 by SS2",
       ef_euctw_parser_new,
       {0x8E, 0xA7, 0xC4, 0xA1},
       {C(CNS11643_1992_7, "44 21")}},
      // Plane byte A1 fails at the SS2; ef_parser_next_char skips the SS2
      // and the rest is plane 1 plus a lead cut off by the ASCII byte.
      {"EUC-TW SS2 with plane byte A1 is plane 1",
       ef_euctw_parser_new,
       {0x8E, 0xA1, 0xC4, 0xA1, 0x41},
       {C(CNS11643_1992_1, "44 21"), C(US_ASCII, "41")}},
      {"EUC-TW SS2 with a plane it has no set for: the sequence is dropped",
       ef_euctw_parser_new,
       {0x8E, 0xA9, 0xA1, 0xA1, 0x41},
       {C(US_ASCII, "41")}},
      {"EUC-TW SS2 sequence cut by the end waits", ef_euctw_parser_new, {0x8E, 0xA9, 0xA1}, {}, 3},

      // The ISO 8859 family: ASCII and a 96-set, where A0 and FF are characters.
      {"ISO 8859-1",
       ef_iso8859_1_parser_new,
       {0xE9, 0xA0, 0xFF, 0x41},
       {C(ISO8859_1_R, "69"), C(ISO8859_1_R, "20"), C(ISO8859_1_R, "7F"), C(US_ASCII, "41")}},
      {"ISO 8859-16", ef_iso8859_16_parser_new, {0xA1}, {C(ISO8859_16_R, "21")}},
      {"TIS-620 marks combine",
       ef_tis620_2533_parser_new,
       {0xD1, 0xA1, 0xE8},
       {C(TIS620_2533, "51", EF_PROP_COMBINING), C(TIS620_2533, "21"),
        C(TIS620_2533, "68", EF_PROP_COMBINING)}},
      {"TCVN 5712", ef_tcvn5712_3_1993_parser_new, {0xB5}, {C(TCVN5712_3_1993, "35")}},

      // ISO-2022-JP family.
      {"JP designations",
       ef_iso2022jp_7_parser_new,
       {0x1B, '$', 'B', 0x24, 0x22, 0x1B, '(', 'B', 0x41},
       {C(JISX0208_1983, "24 22"), C(US_ASCII, "41")}},
      {"JP space under a 94^n set is ASCII",
       ef_iso2022jp_7_parser_new,
       {0x1B, '$', 'B', 0x20},
       {C(US_ASCII, "20")}},
      {"JP revised JIS X 0208",
       ef_iso2022jp_7_parser_new,
       {0x1B, '&', '@', 0x1B, '$', 'B', 0x24, 0x22},
       {C(0x182, "24 22")}},
      {"JP SP between intermediate and final",
       ef_iso2022jp_7_parser_new,
       {0x1B, '(', ' ', 'J', 0x5C},
       {C(JISX0201_ROMAN, "5C")}},
      {"JP ESC $ ( D and ESC $ @",
       ef_iso2022jp_7_parser_new,
       {0x1B, '$', '(', 'D', 0x30, 0x21, 0x1B, '$', '@', 0x30, 0x21},
       {C(JISX0212_1990, "30 21"), C(JISC6226_1978, "30 21")}},
      {"JP-7 kana by SO",
       ef_iso2022jp_7_parser_new,
       {0x0E, 0x31, 0x0F, 0x31},
       {C(JISX0201_KATA, "31"), C(US_ASCII, "31")}},
      {"JP-7 has nothing in GR", ef_iso2022jp_7_parser_new, {0xB1, 0x41}, {C(US_ASCII, "41")}},
      {"JP-8 kana in GR", ef_iso2022jp_8_parser_new, {0xB1}, {C(JISX0201_KATA, "31")}},
      {"JP-2 Latin-1 by ESC . A and ESC N",
       ef_iso2022jp2_parser_new,
       {0x1B, '.', 'A', 0x1B, 'N', 0x69, 0x41},
       {C(ISO8859_1_R, "69"), C(US_ASCII, "41")}},
      {"JP-2 KS C 5601 and GB 2312",
       ef_iso2022jp2_parser_new,
       {0x1B, '$', '(', 'C', 0x30, 0x21, 0x1B, '$', 'A', 0x30, 0x21},
       {C(KSC5601_1987, "30 21"), C(GB2312_80, "30 21")}},
      {"JP-3 JIS X 0213",
       ef_iso2022jp3_parser_new,
       {0x1B, '$', '(', 'O', 0x2B, 0x52, 0x1B, '$', '(', 'P', 0x21, 0x21},
       {C(JISX0213_2000_1, "2B 52", EF_PROP_COMBINING), C(JISX0213_2000_2, "21 21")}},

      // Escape parser details.
      {"not a sequence: ESC is skipped, the rest decoded",
       ef_iso2022jp_7_parser_new,
       {0x1B, '[', 0x41},
       {C(US_ASCII, "5B"), C(US_ASCII, "41")}},
      {"unknown intermediate",
       ef_iso2022jp_7_parser_new,
       {0x1B, ',', 'A'},
       {C(US_ASCII, "2C"), C(US_ASCII, "41")}},
      // A bad final byte is consumed with the sequence, and nothing after it.
      {"bad final byte",
       ef_iso2022jp_7_parser_new,
       {0x1B, '(', '!', 'A', 'B'},
       {C(US_ASCII, "41"), C(US_ASCII, "42")}},
      {"announcer without @",
       ef_iso2022jp_7_parser_new,
       {0x1B, '&', 'A', 'B'},
       {C(US_ASCII, "42")}},
      {"announcer not followed by ESC",
       ef_iso2022jp_7_parser_new,
       {0x1B, '&', '@', 'A', 'B'},
       {C(US_ASCII, "42")}},
      {"ESC % without a start callback is ignored",
       ef_iso2022jp_7_parser_new,
       {0x1B, '%', 'G', 0x41},
       {C(US_ASCII, "41")}},
      {"ESC $ - F empties G1",
       ef_iso2022jp_7_parser_new,
       {0x1B, '$', '-', 'A', 0x0E, 0x41, 0x0F, 0x42},
       {C(US_ASCII, "42")}},

      // The bare engine: nothing invoked until the stream says so.
      {"bare: GL bytes with nothing invoked are consumed", ef_iso2022_parser_new, {0x41}, {}, 0},
      {"bare: a designation into the invoked slot acts at once",
       ef_iso2022_parser_new,
       {0x1B, '(', 'B', 0x0F, 0x41, 0x1B, '(', 'J', 0x41},
       {C(US_ASCII, "41"), C(JISX0201_ROMAN, "41")}},
      {"bare: G2 and G3 locking shifts into GL",
       ef_iso2022_parser_new,
       {0x1B, '*', 'I', 0x1B, 'n', 0x31, 0x1B, '+', 'J', 0x1B, 'o', 0x31},
       {C(JISX0201_KATA, "31"), C(JISX0201_ROMAN, "31")}},
      {"bare: G1, G2 and G3 locking shifts into GR",
       ef_iso2022_parser_new,
       {0x1B, '-', 'A', 0x1B, '~', 0xE9, 0x1B, '.', 'F', 0x1B, '}', 0xE1, 0x1B, '/', 'L', 0x1B, '|',
        0xC9},
       {C(ISO8859_1_R, "69"), C(ISO8859_7_R, "61"), C(ISO8859_5_R, "49")}},
      {"bare: ESC O single shift",
       ef_iso2022_parser_new,
       {0x1B, '+', 'B', 0x1B, 'O', 0x41},
       {C(US_ASCII, "41")}},

      // ISO-2022-KR and ISO-2022-CN.
      {"KR",
       ef_iso2022kr_parser_new,
       {0x1B, '$', ')', 'C', 0x0E, 0x30, 0x21, 0x0F, 0x61},
       {C(KSC5601_1987, "30 21"), C(US_ASCII, "61")}},
      {"CN",
       ef_iso2022cn_parser_new,
       {0x1B, '$', ')', 'A', 0x0E, 0x30, 0x21, 0x1B, '$', '*', 'H', 0x1B, 'N', 0x21, 0x21, 0x0F,
        0x41},
       {C(GB2312_80, "30 21"), C(CNS11643_1992_2, "21 21"), C(US_ASCII, "41")}},

      // Compound text.
      {"CT defaults", ef_xct_parser_new, {0x41, 0xE9}, {C(US_ASCII, "41"), C(ISO8859_1_R, "69")}},
      {"CT designations",
       ef_xct_parser_new,
       {0x1B, '-', 'L', 0xC9, 0x1B, '$', '(', 'B', 0x24, 0x22},
       {C(ISO8859_5_R, "49"), C(JISX0208_1983, "24 22")}},
      {"CT big5 segment",
       ef_xct_parser_new,
       cat({{0x1B, '%', '/', '2', 0x80, 0x89}, kBig5Name, {0x02, 0xA4, 0x40, 0x41}}),
       {C(BIG5, "A4 40"), C(US_ASCII, "41")}},
      {"CT duplicated Big5 header",
       ef_xct_parser_new,
       cat({{0x1B, '%', '/', '2', 0x80, 0x89},
            kBIG5Name,
            {0x02, 0x80, 0x89},
            kBIG5Name,
            {0x02, 0xA4, 0x40, 0xA4, 0x41, 0x41}}),
       {C(BIG5, "A4 40"), C(BIG5, "A4 41"), C(US_ASCII, "41")}},
      {"CT BIG5-0 without the duplicate",
       ef_xct_parser_new,
       cat({{0x1B, '%', '/', '2', 0x80, 0x89}, kBIG5Name, {0x02, 0xA4, 0x40, 0xA4, 0x41}}),
       {C(BIG5, "A4 40"), C(ISO8859_1_R, "24"), C(US_ASCII, "41")}},
      {"CT gbk segment of two characters",
       ef_xct_parser_new,
       cat({{0x1B, '%', '/', '2', 0x80, 0x8A}, to_bytes("gbk-0"), {0x02, 0xB0, 0xA1, 0x81, 0x40}}),
       {C(GBK, "B0 A1"), C(GBK, "81 40")}},
      {"CT one-byte segments",
       ef_xct_parser_new,
       cat({{0x1B, '%', '/', '1', 0x80, 0x88},
            to_bytes("koi8-r"),
            {0x02, 0xC1, 0x1B, '%', '/', '1', 0x80, 0x8B},
            to_bytes("iscii-dev"),
            {0x02, 0xB3, 0x1B, '%', '/', '1', 0x80, 0x8D},
            to_bytes("viscii1.1-1"),
            {0x02, 0x02}}),
       {C(KOI8_R, "C1"), C(ISCII_HINDI, "B3"), C(VISCII, "02")}},
      {"CT unknown segment name: text decoded as ISO 2022",
       ef_xct_parser_new,
       cat({{0x1B, '%', '/', '2', 0x80, 0x88}, to_bytes("xyz-0"), {0x02, 0x41, 0x42}}),
       {C(US_ASCII, "41"), C(US_ASCII, "42")}},
      {"CT known name under the wrong sequence",
       ef_xct_parser_new,
       cat({{0x1B, '%', '/', '1', 0x80, 0x89}, kBig5Name, {0x02, 0x41}}),
       {C(US_ASCII, "41")}},
      {"CT segment of length 0 resumes on L",
       ef_xct_parser_new,
       {0x1B, '%', '/', '2', 0x80, 0x80, 0x41},
       {C(US_ASCII, "80"), C(US_ASCII, "41")}},
      {"CT segment without STX resumes on its last byte",
       ef_xct_parser_new,
       {0x1B, '%', '/', '2', 0x80, 0x82, 0x61, 0x62, 0x63},
       {C(US_ASCII, "62"), C(US_ASCII, "63")}},
  };
}

TEST(Iso2022Parser, DecodeTable) {
  for (const auto &c : decode_cases()) {
    // decode_whole gives the input as a single buffer, which makes this result the reference for
    // the split check below.
    auto d = tessel_test::decode_whole(c.make, c.in);
    EXPECT_EQ(d.chars, c.chars) << c.what << ": " << hex(c.in);
    // Compared apart from the characters, since a parser that dropped an incomplete sequence would
    // report the same characters as one that kept it for later.
    EXPECT_EQ(d.tail.size(), c.tail) << c.what << ": " << hex(c.in);
    // Rows with malformed or unfinished input take part as well, so recovery must not depend on
    // where a buffer happens to end.
    tessel_test::expect_split_invariant(c.make, c.in);
  }
}

// What next_char leaves when the buffer ends inside or right after a
// control function: the bytes stay for the next buffer, and a complete
// designation or shift has already taken effect.
TEST(Iso2022Parser, SequencesCutByTheBuffer) {
  // A row gives a buffer that ends in a control function, how much of it stays unread, and
  // optionally a second buffer that shows whether the function has taken effect.
  struct Case {
    bytes in;
    uint32_t remaining;  // left at cur after next_char fails
    bytes next;          // a following buffer without the repeated bytes
    std::vector<std::string> next_chars;
  };
  // A complete function stays unread too, because next_char has found no character to return after
  // it. The difference shows in the second buffer: after ESC $ B the bytes 24 22 are one kanji,
  // while after a bare ESC $ they are two ASCII characters. Reading a complete function again is
  // harmless, as it sets the same state a second time.
  const std::vector<Case> cases = {
      {{0x1B}, 1, {0x41}, {C(US_ASCII, "41")}},
      {{0x1B, '$'}, 2, {0x24, 0x22}, {C(US_ASCII, "24"), C(US_ASCII, "22")}},
      {{0x1B, '$', '('}, 3, {}, {}},
      {{0x1B, '$', 'B'}, 3, {0x24, 0x22}, {C(JISX0208_1983, "24 22")}},  // already designated
      {{0x1B, '(', ' '}, 3, {}, {}},
      {{0x1B, '&', '@'}, 3, {}, {}},
      {{0x1B, '&', '@', 0x1B, '$'}, 5, {}, {}},
      {{0x41, 0x1B, '$', 'B'}, 3, {}, {}},
      {{0x0E}, 1, {0x31}, {C(JISX0201_KATA, "31")}},  // SO already invoked G1
      {{0x24, 0x1B, '(', 'B'}, 3, {}, {}},
  };
  for (const auto &c : cases) {
    // ISO-2022-JP-7 starts with ASCII in G0 and kana in G1, which is why the lone SO of one row
    // turns 31 into a kana.
    ef_parser *p = ef_iso2022jp_7_parser_new();
    p->set_input(p, c.in.data(), c.in.size());
    ef_char ch;
    // Draining the parser also covers the rows with a character before the cut: in 41 ESC $ B the
    // 41 is returned first and the loop ends on the second call, with three bytes left.
    while (ef_parser_next_char(p, &ch)) {
    }
    // at_end tells a caller that more input is needed. A malformed sequence also makes next_char
    // fail but leaves the flag at 0, so the two cases can be handled differently.
    EXPECT_EQ(p->at_end, 1) << hex(c.in);
    EXPECT_EQ(p->remaining, c.remaining) << hex(c.in);
    // cur must point at the first unread byte, not at the place where scanning stopped. For 41 ESC
    // $ B that is offset 4 - 3 = 1, the ESC. A caller that carries the remainder over would
    // otherwise lose the start of the sequence.
    EXPECT_EQ(p->cur, c.in.data() + c.in.size() - c.remaining) << hex(c.in);
    // Rows with an empty second buffer check only the position, as there is no effect to observe.
    if (!c.next.empty()) {
      // The unread bytes are deliberately not put in front of the new buffer, unlike in normal
      // streaming. Whatever effect shows now must come from state kept in the parser.
      p->set_input(p, c.next.data(), c.next.size());
      std::vector<std::string> got;
      while (ef_parser_next_char(p, &ch)) got.push_back(tessel_test::describe(ch));
      EXPECT_EQ(got, c.next_chars) << hex(c.in);
    }
    p->destroy(p);
  }

  // next_char itself: ESC [ fails without consuming the ESC.
  ef_parser *p = ef_iso2022jp_7_parser_new();
  bytes in = {0x1B, '[', 0x41};
  p->set_input(p, in.data(), in.size());
  ef_char ch;
  // Called directly, because ef_parser_next_char would hide the failure by skipping the offending
  // byte and going on, which is how the table's row for ESC [ arrives at 5B and 41.
  EXPECT_EQ(p->next_char(p, &ch), 0);
  // The ESC is still unread and at_end is 0, so it falls to the caller to step over it. A loop
  // that just called next_char again would fail at the same byte each time.
  EXPECT_EQ(p->cur, in.data());
  EXPECT_EQ(p->at_end, 0);
  p->destroy(p);
}

// init restores the constructor's state: designations, invocations and
// the DEC special flag.
TEST(Iso2022Parser, InitRestoresDesignations) {
  ef_parser *p = ef_eucjp_parser_new();
  // Changes every piece of state checked below: ESC $ ) C puts KS C 5601 into G1, ESC ) 0 sets the
  // DEC special flag, SO moves GL away from G0, and ESC | points GR at G3. The final 41 is a
  // character, which next_char needs in order to get through them all.
  bytes first = {0x1B, '$', ')', 'C', 0x1B, ')', '0', 0x0E, 0x1B, '|', 0x41};
  p->set_input(p, first.data(), first.size());
  ef_char ch;
  // Must succeed before ch is read, as a failed call need not have filled it in.
  ASSERT_TRUE(ef_parser_next_char(p, &ch));
  // Proves that the changes took effect. Without this, an init that did nothing could pass on a
  // parser that had ignored the sequences.
  EXPECT_EQ(tessel_test::describe(ch), C(DEC_SPECIAL, "41"));
  p->init(p);
  auto *ip = reinterpret_cast<ef_iso2022_parser *>(p);
  EXPECT_EQ(ip->g1, JISX0208_1983);
  // GL and GR are pointers to the parser's own G0 to G3 fields, not copies of a charset. That is
  // why a designation into a slot already invoked acts at once, and why the comparison is with the
  // field's address.
  EXPECT_EQ(ip->gl, &ip->g0);
  EXPECT_EQ(ip->gr, &ip->g1);
  EXPECT_EQ(ip->so_dec_special, 0);
  EXPECT_EQ(ip->non_iso2022_cs, -1);
  EXPECT_EQ(p->remaining, 0u);
  // A4 A2 tests G1 and GR together, as it decodes to a kanji only if both were restored. SO
  // followed by 41 tests the flag: were it still set, 41 would come out as a DEC special character
  // instead of half a kanji.
  bytes second = {0xA4, 0xA2, 0x0E, 0x41};
  p->set_input(p, second.data(), second.size());
  std::vector<std::string> got;
  while (ef_parser_next_char(p, &ch)) got.push_back(tessel_test::describe(ch));
  // JIS X 0208 in GR again; SO invokes G1 (half a kanji waits), not DEC special.
  EXPECT_EQ(got, std::vector<std::string>{C(JISX0208_1983, "24 22")});
  // Both SO and 41 are unread: when a character is incomplete, the position goes back to before
  // the shift in front of it, not just to its first byte.
  EXPECT_EQ(p->remaining, 2u);
  p->destroy(p);
}

// A realistic stream of each encoding keeps the streaming property at every
// split (escape sequences, single shifts and segment headers included).
TEST(Iso2022Parser, StreamingSamples) {
  // The samples come from the shared test utilities, and each brings its own parser maker and the
  // least number of characters it must yield.
  for (const auto &s : parser_samples()) {
    auto d = tessel_test::decode_whole(s.make, s.input);
    // A lower bound keeps the split check meaningful, since a parser that skipped the whole sample
    // would give the same empty result at every split.
    EXPECT_GE(d.chars.size(), s.min_chars) << s.name;
    // A sample has to end on a complete character. Unread bytes here would mean that it was cut
    // short or that the parser is waiting for input that will not come.
    EXPECT_TRUE(d.tail.empty()) << s.name;
    tessel_test::expect_split_invariant(s.make, s.input);
  }
}

}  // namespace
