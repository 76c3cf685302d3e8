// The ISO 2022 family's converters: characters in, bytes out, with the
// designations and shifts each encoding needs, the illegal-character hook,
// and the output written in pieces of every capacity. Cases with UCS-4
// input use the table modules built in the tree.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <ombu/bl_locale.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_iso2022_conv.h>
#include <tessel/ef_iso2022cn_conv.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_xct_conv.h>
#include <tessel/ef_xct_parser.h>

#include "iso2022_test_util.h"

using namespace tessel_test;
using namespace iso2022_test;

namespace {

// Feeds lists of characters to the ISO 2022 family's converters and compares the bytes that come
// out with byte strings worked out by hand. The rows of the main table go through a new converter
// in one run and then again at limited output capacities, with a list parser standing in for real
// input. Further tests call a converter directly with exact capacities, feed it UCS-4 or a UTF-8
// parser's output, and close its shift state. The tests at the end set a process-wide locale
// first, because compound text picks its charset preferences from it; they are skipped where that
// locale cannot be set.
struct ConvCase {
  const char *what;
  conv_new_fn make;
  std::vector<ef_char> chars;
  bytes out;
  bool hook = false;
  // Passed to the capacity check as the size of the largest indivisible piece, so it has to count
  // the escapes or segment header written together with a character. The ISCII row needs 17: six
  // bytes of escape and length, nine of "iscii-dev", the STX and one character byte. The default
  // of 8 covers ISO-2022-CN's ESC $ * H, ESC N and two code bytes.
  size_t max_unit = 8;  // bytes written for the largest character
};

// The code bytes are given in their 7-bit form whichever half the encoding writes them in. A set
// placed in GR gets the high bit added on output: KANJI's 24 22 becomes A4 A2 in EUC-JP, and
// E_ACUTE's 69 becomes E9 in compound text.
const ef_char A = make_char(US_ASCII, {0x41});
const ef_char B = make_char(US_ASCII, {0x42});
const ef_char LF = make_char(US_ASCII, {0x0A});
const ef_char KANJI = make_char(JISX0208_1983, {0x24, 0x22});
const ef_char E_ACUTE = make_char(ISO8859_1_R, {0x69});
// HANGUL and HANZI share the code bytes 30 21, so only the charset tells them apart. In
// ISO-2022-JP-2 that shows as ESC $ ( C against ESC $ A before the same two bytes.
const ef_char HANGUL = make_char(KSC5601_1987, {0x30, 0x21});
const ef_char HANZI = make_char(GB2312_80, {0x30, 0x21});
const ef_char ALEF = make_char(ISO8859_6_R, {0x47});  // in no CJK set

// Each expected string is the whole output of a converter in its initial state, so a row that
// starts with ASCII in ISO-2022-JP has no escape before it, while one that starts with a kanji
// does. The output is not closed: a row ending in a kanji ends without ESC ( B, which is what
// ef_conv_finish is tested for separately.
std::vector<ConvCase> conv_cases() {
  // A character from a set the encoding lacks is first looked for in the sets it has, and is
  // dropped if it is in none. In the EUC-KR row KANJI comes out as AA A2, its place in KS C 5601,
  // and ALEF leaves nothing. Adding a row with a foreign character therefore means looking up its
  // code in the target set, not copying the source bytes.
  return {
      // EUC.
      {"EUC-JP sets",
       ef_eucjp_conv_new,
       {A, KANJI, make_char(JISX0201_KATA, {0x31}), make_char(JISX0212_1990, {0x30, 0x21}),
        make_char(JISX0201_ROMAN, {0x5C}), make_char(JISC6226_1978, {0x30, 0x21}),
        make_char(JISX0213_2000_1, {0x24, 0x22})},
       {0x41, 0xA4, 0xA2, 0x8E, 0xB1, 0x8F, 0xB0, 0xA1, 0x5C, 0xB0, 0xA1, 0xA4, 0xA2}},
      {"EUC-JP drops what it cannot hold", ef_eucjp_conv_new, {A, HANGUL, ALEF, B}, {0x41, 0x42}},
      {"EUC-JP writes other sets' characters it holds",
       ef_eucjp_conv_new,
       {HANZI, E_ACUTE},
       {0x8F, 0xB5, 0xD9, 0x8F, 0xAB, 0xB1}},
      {"EUC-JISX0213 takes JIS X 0208 as plane 1",
       ef_eucjisx0213_conv_new,
       {KANJI, make_char(JISX0213_2000_1, {0x2B, 0x52}), make_char(JISX0213_2000_2, {0x21, 0x21})},
       {0xA4, 0xA2, 0xAB, 0xD2, 0x8F, 0xA1, 0xA1}},
      {"EUC-KR", ef_euckr_conv_new, {HANGUL, A, KANJI, ALEF}, {0xB0, 0xA1, 0x41, 0xAA, 0xA2}},
      {"EUC-CN", ef_euccn_conv_new, {HANZI, A, HANGUL}, {0xB0, 0xA1, 0x41}},
      {"EUC-TW planes",
       ef_euctw_conv_new,
       {make_char(CNS11643_1992_1, {0x44, 0x21}), make_char(CNS11643_1992_2, {0x21, 0x21}),
        make_char(CNS11643_1992_7, {0x21, 0x22}), A},
       {0xC4, 0xA1, 0x8E, 0xA2, 0xA1, 0xA1, 0x8E, 0xA7, 0xA1, 0xA2, 0x41}},

      // ISO-2022-JP family.
      {"JP designations",
       ef_iso2022jp_7_conv_new,
       {A, KANJI, B},
       {0x41, 0x1B, '$', 'B', 0x24, 0x22, 0x1B, '(', 'B', 0x42}},
      {"JP repeats no designation",
       ef_iso2022jp_7_conv_new,
       {KANJI, KANJI, LF},
       {0x1B, '$', 'B', 0x24, 0x22, 0x24, 0x22, 0x1B, '(', 'B', 0x0A}},
      {"JP-7 sets of form 1",
       ef_iso2022jp_7_conv_new,
       {make_char(JISX0201_KATA, {0x31}), make_char(JISX0201_ROMAN, {0x5C}),
        make_char(JISX0212_1990, {0x30, 0x21}), make_char(JISX0208_NEC_EXT, {0x2D, 0x21}),
        make_char(JISX0213_2000_1, {0x24, 0x22}), HANGUL},
       {0x1B, '(',  'I',  0x31, 0x1B, '(',  'J',  0x5C, 0x1B, '$', '(',  'D',
        0x30, 0x21, 0x1B, '$',  '@',  0x2D, 0x21, 0x1B, '$',  'B', 0x24, 0x22}},
      {"JP-8 kana in GR without designation",
       ef_iso2022jp_8_conv_new,
       {make_char(JISX0201_KATA, {0x31}), KANJI, make_char(JISX0201_KATA, {0x32})},
       {0xB1, 0x1B, '$', 'B', 0x24, 0x22, 0xB2}},
      {"JP-2 Latin-1 through G2",
       ef_iso2022jp2_conv_new,
       {A, E_ACUTE, E_ACUTE, KANJI, E_ACUTE},
       {0x41, 0x1B, '.', 'A', 0x1B, 'N', 0x69, 0x1B, 'N', 0x69, 0x1B, '$', 'B', 0x24, 0x22, 0x1B,
        'N', 0x69}},
      {"JP-2 Greek replaces Latin-1 in G2",
       ef_iso2022jp2_conv_new,
       {E_ACUTE, make_char(ISO8859_7_R, {0x61}), E_ACUTE},
       {0x1B, '.', 'A', 0x1B, 'N', 0x69, 0x1B, '.', 'F', 0x1B, 'N', 0x61, 0x1B, '.', 'A', 0x1B, 'N',
        0x69}},
      {"JP-2 Chinese and Korean",
       ef_iso2022jp2_conv_new,
       {HANZI, HANGUL},
       {0x1B, '$', 'A', 0x30, 0x21, 0x1B, '$', '(', 'C', 0x30, 0x21}},
      {"JP-3 writes JIS X 0208 as plane 1, the Roman yen sign from plane 1",
       ef_iso2022jp3_conv_new,
       {KANJI, make_char(JISX0213_2000_2, {0x21, 0x21}), make_char(JISX0201_ROMAN, {0x5C}), A},
       {0x1B, '$',  '(', 'O', 0x24, 0x22, 0x1B, '$',  '(', 'P', 0x21,
        0x21, 0x1B, '$', '(', 'O',  0x21, 0x6F, 0x1B, '(', 'B', 0x41}},
      {"JP-7 has no G2 sets: Latin-1 through JIS X 0212",
       ef_iso2022jp_7_conv_new,
       {E_ACUTE, ALEF, A},
       {0x1B, '$', '(', 'D', 0x2B, 0x31, 0x1B, '(', 'B', 0x41}},

      // ISO-2022-KR and ISO-2022-CN.
      {"KR",
       ef_iso2022kr_conv_new,
       {HANGUL, HANGUL, make_char(US_ASCII, {0x61})},
       {0x1B, '$', ')', 'C', 0x0E, 0x30, 0x21, 0x30, 0x21, 0x0F, 0x61}},
      {"KR designates even without characters", ef_iso2022kr_conv_new, {}, {0x1B, '$', ')', 'C'}},
      {"CN forgets designations after a line feed",
       ef_iso2022cn_conv_new,
       {HANZI, LF, HANZI},
       {0x1B, '$', ')', 'A', 0x0E, 0x30, 0x21, 0x0F, 0x0A, 0x1B, '$', ')', 'A', 0x0E, 0x30, 0x21}},
      {"CN plane 2 by single shift",
       ef_iso2022cn_conv_new,
       {make_char(CNS11643_1992_2, {0x21, 0x21}), make_char(CNS11643_1992_2, {0x21, 0x22}), A,
        make_char(CNS11643_1992_1, {0x44, 0x21}), HANZI, HANZI},
       {0x1B, '$', '*',  'H',  0x1B, 'N',  0x21, 0x21, 0x1B, 'N',  0x21, 0x22, 0x41, 0x1B, '$',
        ')',  'G', 0x0E, 0x44, 0x21, 0x1B, '$',  ')',  'A',  0x0E, 0x30, 0x21, 0x30, 0x21}},
      {"CN shifts back in a designated G1",
       ef_iso2022cn_conv_new,
       {HANZI, A, HANZI},
       {0x1B, '$', ')', 'A', 0x0E, 0x30, 0x21, 0x0F, 0x41, 0x0E, 0x30, 0x21}},

      // Compound text (the locale here is not a Chinese one).
      {"CT Latin-1 in G1 from the start", ef_xct_conv_new, {A, E_ACUTE}, {0x41, 0xE9}},
      {"CT 96-sets and 94^n-sets",
       ef_xct_conv_new,
       {make_char(ISO8859_5_R, {0x49}), make_char(ISO8859_5_R, {0x4A}), KANJI, A, E_ACUTE},
       {0x1B, '-', 'L', 0xC9, 0xCA, 0x1B, '$', '(', 'B', 0x24, 0x22, 0x1B, '(', 'B', 0x41, 0x1B,
        '-', 'A', 0xE9}},
      {"CT one-byte segments",
       ef_xct_conv_new,
       {make_char(ISCII_HINDI, {0xB3}), A},
       cat({{0x1B, '%', '/', '1', 0x80, 0x8B}, to_bytes("iscii-dev"), {0x02, 0xB3, 0x41}}),
       false,
       17},
      {"CT GBK outside GB 2312 in a segment",
       ef_xct_conv_new,
       {make_char(GBK, {0x81, 0x40}), make_char(GBK, {0xB0, 0xA1})},
       cat({{0x1B, '%', '/', '2', 0x80, 0x88},
            to_bytes("gbk-0"),
            {0x02, 0x81, 0x40, 0x1B, '$', '(', 'A', 0x30, 0x21}}),
       false,
       14},

      // The illegal-character hook.
      {"hook on JP for a 96-set",
       ef_iso2022jp_7_conv_new,
       {ALEF},
       {0x1B, '-', 'G', 0xC7, 0x1B, '(', 'B'},
       true},
      {"hook on JP after a kanji",
       ef_iso2022jp_7_conv_new,
       {KANJI, HANGUL},
       {0x1B, '$', 'B', 0x24, 0x22, 0x1B, '$', '(', 'C', 0x30, 0x21, 0x1B, '$', '(', 'B'},
       true,
       10},
      // The temporary 96-set replaces G1, which EUC-JP and ISO-2022-KR
      // rely on; the hook designates it back.
      {"hook on EUC-JP restores G1",
       ef_eucjp_conv_new,
       {ALEF, KANJI},
       {0x1B, '-', 'G', 0xC7, 0x1B, '$', ')', 'B', 0x1B, '(', 'B', 0xA4, 0xA2},
       true,
       16},
      {"hook on KR while KS C 5601 is shifted in",
       ef_iso2022kr_conv_new,
       {HANGUL, E_ACUTE, HANGUL},
       {0x1B, '$',  ')', 'C', 0x0E, 0x30, 0x21, 0x0F, 0x1B, '-',  'A',
        0xE9, 0x1B, '$', ')', 'C',  0x0E, 0x1B, '(',  'B',  0x30, 0x21},
       true,
       16},
      {"hook writes nothing for non-ISO 2022 sets",
       ef_iso2022jp_7_conv_new,
       {make_char(CP1252, {0x80}), A},
       {0x41},
       true},
  };
}

TEST(Iso2022Conv, ConvertTable) {
  for (const auto &c : conv_cases()) {
    // With a null hook an unconvertible character disappears from the output: EUC-JP turns A,
    // HANGUL, ALEF, B into 41 42. With the hook, ISO-2022-JP writes ALEF as ESC - G C7 and then
    // ESC ( B, so both the character and the return to a known designation are part of the
    // expected bytes.
    EXPECT_EQ(hex(convert_chars(c.make, c.chars, c.hook ? ef_iso2022_illegal_char : nullptr)),
              hex(c.out))
        << c.what;

    // Every output capacity gives the same bytes, never a partial character.
    bytes dummy(c.chars.size(), 0);
    // The characters come from this list; the zero bytes in dummy only give the parser an input
    // length, one byte for each character. The pointer refers into the table held by the loop, so
    // it stays valid for as long as the makers below are called.
    const auto *chars = &c.chars;
    bool hook = c.hook;
    conv_new_fn make = c.make;
    // Makers are handed over instead of finished objects, so a run can start from a new parser and
    // converter. A converter reused after another run would still have its designations set and
    // would leave out escapes that the reference output contains.
    tessel_test::expect_capacity_invariant([chars] { return list_parser_new(chars); },
                                           [make, hook] {
                                             ef_conv *conv = make();
                                             // The hook has to be in place before the first
                                             // convert call. Without it the rows marked for the
                                             // hook would lose their foreign characters here, and
                                             // the check would exercise a different output from
                                             // the one compared above.
                                             if (hook) conv->illegal_char = ef_iso2022_illegal_char;
                                             return conv;
                                           },
                                           dummy, c.max_unit);
  }
}

// A character that does not fit is given back whole and the designation
// state is unchanged until its escape sequence is written.
TEST(Iso2022Conv, FullBufferKeepsState) {
  // One ASCII character and one kanji: the first needs a single byte, the second needs ESC $ B
  // plus two code bytes, five in all. A capacity of five thus has room for either of them but not
  // for both.
  std::vector<ef_char> chars = {A, KANJI};
  bytes dummy(chars.size(), 0);
  ef_parser *p = list_parser_new(&chars);
  p->set_input(p, dummy.data(), dummy.size());
  ef_conv *c = ef_iso2022jp_7_conv_new();
  // The cast reaches the designation fields behind the generic interface. It holds only for
  // converters whose object really is an ef_iso2022_conv, with the ef_conv part at its start.
  auto *ic = reinterpret_cast<ef_iso2022_conv *>(c);
  unsigned char out[16];
  EXPECT_EQ(c->convert(c, out, 5, p), 1u);  // "A" fits, ESC $ B and two bytes do not
  // G0 must still read ASCII although the kanji was already tried. If it had been marked as JIS X
  // 0208 here, the next call would write a bare 24 22, which a reader still in ASCII would take
  // for two ASCII characters.
  EXPECT_EQ(ic->g0, US_ASCII);
  // One of the two dummy bytes is left, which means that the kanji was put back into the parser
  // and will be delivered again by the next call.
  EXPECT_EQ(p->remaining, 1u);
  // Four bytes are one too few for ESC $ B 24 22. The result is 0 although input remains, so a
  // caller cannot take 0 alone as the end of the input; it also has to look at what the parser has
  // left.
  EXPECT_EQ(c->convert(c, out, 4, p), 0u);
  // The same character now succeeds with five bytes, escape included, which shows that the failed
  // call before it changed neither the parser's position nor the designation.
  EXPECT_EQ(c->convert(c, out, 5, p), 5u);
  EXPECT_EQ(hex(out, 5), "1B 24 42 24 22");
  EXPECT_EQ(ic->g0, JISX0208_1983);
  // init gets no output buffer, so it resets the designation without writing ESC ( B. A stream
  // that has to end in ASCII needs ef_conv_finish before this call.
  c->init(c);
  EXPECT_EQ(ic->g0, US_ASCII);
  c->destroy(c);
  p->destroy(p);

  // The hook reports a full buffer and writes nothing.
  ef_conv *jp = ef_iso2022jp_7_conv_new();
  int full = 0;
  // The hook needs seven bytes for this character on a new converter: ESC - A, E9, and ESC ( B.
  // With six it writes nothing and sets full, which distinguishes "try again with more room" from
  // a character it has no form for.
  EXPECT_EQ(ef_iso2022_illegal_char(jp, out, 6, &full, &E_ACUTE), 0u);
  EXPECT_EQ(full, 1);
  EXPECT_EQ(ef_iso2022_illegal_char(jp, out, 7, &full, &E_ACUTE), 7u);
  // full still holds 1 from the call before, so this also checks that the hook clears the flag
  // when it succeeds.
  EXPECT_EQ(full, 0);
  jp->destroy(jp);

  // ISO-2022-KR's designation needs four bytes of room.
  ef_conv *kr = ef_iso2022kr_conv_new();
  std::vector<ef_char> none;
  ef_parser *lp = list_parser_new(&none);
  lp->set_input(lp, dummy.data(), 0);
  // Even with no input at all the converter owes its header ESC $ ) C. Three bytes cannot hold it,
  // and since it is not split, nothing is written and it stays due.
  EXPECT_EQ(kr->convert(kr, out, 3, lp), 0u);
  EXPECT_EQ(kr->convert(kr, out, 4, lp), 4u);
  // The header belongs at the start of the stream and is written once; the converter remembers
  // that it has been. init below makes it due again, as the last call with four bytes shows.
  EXPECT_EQ(kr->convert(kr, out, 4, lp), 0u);
  kr->init(kr);
  EXPECT_EQ(kr->convert(kr, out, 4, lp), 4u);
  kr->destroy(kr);
  lp->destroy(lp);
}

// UCS-4 input goes through each encoding's preference list (needs the
// table modules).
TEST(Iso2022Conv, FromUnicode) {
  // Rows without a hook or a capacity: only the choice of charset for a Unicode character is of
  // interest here.
  struct Case {
    const char *what;
    conv_new_fn make;
    std::vector<ef_char> chars;
    bytes out;
  };
  // The same character takes a different form in each encoding once its charset is found. U+4E42
  // is 21 21 in CNS 11643 plane 2, which EUC-TW writes as 8E A2 A1 A1 and ISO-2022-CN as ESC $ *
  // H, ESC N, 21 21. The order of the preference list decides between sets that share a character,
  // so changing a list can change these bytes without any error in the mapping tables.
  const std::vector<Case> cases = {
      {"EUC-JP hiragana", ef_eucjp_conv_new, {ucs4(0x3042)}, {0xA4, 0xA2}},
      {"EUC-JP halfwidth kana", ef_eucjp_conv_new, {ucs4(0xFF71)}, {0x8E, 0xB1}},
      {"EUC-JP JIS X 0212", ef_eucjp_conv_new, {ucs4(0x4E02)}, {0x8F, 0xB0, 0xA1}},
      {"JP",
       ef_iso2022jp_7_conv_new,
       {A, ucs4(0x3042), B},
       {0x41, 0x1B, '$', 'B', 0x24, 0x22, 0x1B, '(', 'B', 0x42}},
      // The Japanese list finds e-acute in JIS X 0212 before G2 is considered.
      {"JP-2 e-acute", ef_iso2022jp2_conv_new, {ucs4(0xE9)}, {0x1B, '$', '(', 'D', 0x2B, 0x31}},
      {"EUC-KR hangul", ef_euckr_conv_new, {ucs4(0xAC00)}, {0xB0, 0xA1}},
      {"KR hangul", ef_iso2022kr_conv_new, {ucs4(0xAC00)}, {0x1B, '$', ')', 'C', 0x0E, 0x30, 0x21}},
      {"EUC-CN hanzi", ef_euccn_conv_new, {ucs4(0x554A)}, {0xB0, 0xA1}},
      {"EUC-TW plane 1", ef_euctw_conv_new, {ucs4(0x4E00)}, {0xC4, 0xA1}},
      {"EUC-TW plane 2", ef_euctw_conv_new, {ucs4(0x4E42)}, {0x8E, 0xA2, 0xA1, 0xA1}},
      {"CN simplified first",
       ef_iso2022cn_conv_new,
       {ucs4(0x554A)},
       {0x1B, '$', ')', 'A', 0x0E, 0x30, 0x21}},
      // Both are in GBK, which ISO-2022-CN cannot write: the traditional list.
      {"CN traditional-only character to plane 2",
       ef_iso2022cn_conv_new,
       {ucs4(0x4E42)},
       {0x1B, '$', '*', 'H', 0x1B, 'N', 0x21, 0x21}},
      {"CN traditional-only character to plane 1",
       ef_iso2022cn_conv_new,
       {ucs4(0x5011)},
       {0x1B, '$', ')', 'G', 0x0E, 0x54, 0x2F}},
      {"CT e-acute", ef_xct_conv_new, {ucs4(0xE9)}, {0xE9}},
      // UCS-4 characters below U+0080 (as input methods hand them over) are
      // ASCII, control characters included, in every converter.
      {"EUC-JP UCS-4 ASCII",
       ef_eucjp_conv_new,
       {ucs4('a'), ucs4('\n'), ucs4(0x65E5)},
       {'a', '\n', 0xC6, 0xFC}},
      {"EUC-KR UCS-4 ASCII", ef_euckr_conv_new, {ucs4('a'), ucs4('\n')}, {'a', '\n'}},
      {"EUC-CN UCS-4 ASCII", ef_euccn_conv_new, {ucs4('a'), ucs4('\t')}, {'a', '\t'}},
      {"EUC-TW UCS-4 ASCII", ef_euctw_conv_new, {ucs4('a'), ucs4('\n')}, {'a', '\n'}},
      {"JP UCS-4 ASCII after kanji",
       ef_iso2022jp_7_conv_new,
       {ucs4(0x65E5), ucs4('\n')},
       {0x1B, '$', 'B', 0x46, 0x7C, 0x1B, '(', 'B', '\n'}},
      {"KR UCS-4 ASCII",
       ef_iso2022kr_conv_new,
       {ucs4('a'), ucs4('\n')},
       {0x1B, '$', ')', 'C', 'a', '\n'}},
      {"CN UCS-4 ASCII", ef_iso2022cn_conv_new, {ucs4('a'), ucs4('\n')}, {'a', '\n'}},
      {"CT UCS-4 ASCII", ef_xct_conv_new, {ucs4('a'), ucs4('\n')}, {'a', '\n'}},
      {"CT Big5 to CNS outside Big5 locales",
       ef_xct_conv_new,
       {make_char(BIG5, {0xA4, 0x40})},
       {0x1B, '$', '(', 'G', 0x44, 0x21}},
  };
  // No hook is passed, so a character that finds no charset would show up as missing bytes, for
  // instance an empty string in a row with one character.
  for (const auto &c : cases) EXPECT_EQ(hex(convert_chars(c.make, c.chars)), hex(c.out)) << c.what;
}

// A converter fed by a real parser of another encoding, with the capacity
// property on text mixing every kind of set.
TEST(Iso2022Conv, ThroughUtf8Parser) {
  // The text mixes hiragana, a Chinese character, halfwidth kana, accented Latin, Greek, Hangul
  // and two hanzi, of which the last, U+4E42, leads to CNS plane 2. No single national set suits
  // them all equally, so a converter has to switch sets or drop characters in the middle of the
  // text.
  const bytes text = to_bytes(
      "ab \xE3\x81\x82\xE6\xBC\xA2\xEF\xBD\xB1 \xC3\xA9\xCE\xB1 \xEA\xB0\x80 "
      "\xE5\x95\x8A\xE4\xB9\x82\n");
  struct Case {
    const char *what;
    conv_new_fn make;
    size_t max_unit;
  };
  // The sizes are those of the longest piece without the hook. EUC-JP needs 3 for SS3 and two
  // bytes, EUC-TW 4 for SS2, a plane byte and two bytes, and the JP variants 6 for a four-byte
  // designation such as ESC $ ( D and two bytes. For KR it is the header ESC $ ) C that sets the
  // 4, as a shift and a character take three.
  const std::vector<Case> cases = {
      {"EUC-JP", ef_eucjp_conv_new, 3},
      {"EUC-JISX0213", ef_eucjisx0213_conv_new, 3},
      {"EUC-KR", ef_euckr_conv_new, 2},
      {"EUC-CN", ef_euccn_conv_new, 2},
      {"EUC-TW", ef_euctw_conv_new, 4},
      {"JP-8", ef_iso2022jp_8_conv_new, 6},
      {"JP-7", ef_iso2022jp_7_conv_new, 6},
      {"JP-2", ef_iso2022jp2_conv_new, 6},
      {"JP-3", ef_iso2022jp3_conv_new, 6},
      {"KR", ef_iso2022kr_conv_new, 4},
      {"CN", ef_iso2022cn_conv_new, 8},
      {"CT", ef_xct_conv_new, 6},
      {"CT Big5 variant", ef_xct_big5_buggy_conv_new, 6},
  };
  for (const auto &c : cases) {
    conv_new_fn make = c.make;
    // A capacity of 4096 is far more than this short text needs, so the result shows what the
    // encoding makes of it without any interruption by a full buffer.
    bytes whole = tessel_test::convert_all(
        ef_utf8_parser_new, [make] { return make(); }, text, 4096);
    // The capacity check would also pass for a converter that dropped nearly everything, as equal
    // empty outputs agree. More than eight bytes shows that real text came through.
    EXPECT_GT(whole.size(), 8u) << c.what;
    tessel_test::expect_capacity_invariant(
        ef_utf8_parser_new, [make] { return make(); }, text, c.max_unit);
    // The second run installs the hook, whose pieces are longer than max_unit because they also
    // restore the designations they disturbed. In ISO-2022-KR one can take 13 bytes: SI, ESC - A,
    // the character, ESC $ ) C, SO and ESC ( B. The limit of 16 leaves room for that.
    tessel_test::expect_capacity_invariant(
        ef_utf8_parser_new,
        [make] {
          ef_conv *conv = make();
          conv->illegal_char = ef_iso2022_illegal_char;
          return conv;
        },
        text, 16);
  }
}

// ef_conv_finish: the output ends in the initial state, the converter starts
// afresh, and a converter without such state is left alone.
TEST(Iso2022Conv, FinishReturnsToTheInitialState) {
  struct Case {
    const char *what;
    conv_new_fn make;
    const char *text;     // UTF-8
    const char *closing;  // what ef_conv_finish writes after it
  };
  // Closing undoes only what the initial state requires. KR and CN after a two-byte character need
  // just SI, with the G1 designation left as it is, and JP-2 restores G0 but not G2. Compound text
  // starts with both ASCII and Latin-1 in place, so after kanji and Cyrillic it writes two
  // escapes, six bytes. Rows whose text ends in ASCII have already switched back and close with
  // nothing.
  const std::vector<Case> cases = {
      {"JP after kanji", ef_iso2022jp_7_conv_new, "a\xE6\x97\xA5", "\x1B(B"},
      {"JP in ASCII", ef_iso2022jp_7_conv_new,
       "\xE6\x97\xA5"
       "a",
       ""},
      {"JP-8 after kanji", ef_iso2022jp_8_conv_new, "\xE6\x97\xA5", "\x1B(B"},
      {"JP-2 after Latin-1 by G2", ef_iso2022jp2_conv_new, "\xE6\x97\xA5\xC3\xA9", "\x1B(B"},
      {"JP-3 after kanji", ef_iso2022jp3_conv_new, "\xE6\x97\xA5", "\x1B(B"},
      {"KR shifted out", ef_iso2022kr_conv_new, "\xEA\xB0\x80", "\x0F"},
      {"KR shifted in", ef_iso2022kr_conv_new,
       "\xEA\xB0\x80"
       "a",
       ""},
      {"CN shifted out", ef_iso2022cn_conv_new, "\xE5\x95\x8A", "\x0F"},
      {"HZ in GB mode", ef_hz_conv_new, "\xE5\x95\x8A", "~}"},
      {"HZ in ASCII", ef_hz_conv_new, "\xE5\x95\x8A~", ""},
      {"CT after kanji and Cyrillic", ef_xct_conv_new, "\xE6\x97\xA5\xD0\x96", "\x1B(B\x1B-A"},
      {"CT Big5 variant after kanji", ef_xct_big5_buggy_conv_new, "\xE6\x97\xA5", "\x1B(B"},
  };
  for (const auto &c : cases) {
    ef_conv *conv = c.make();
    ef_parser *p = ef_utf8_parser_new();
    bytes in = to_bytes(c.text);
    p->set_input(p, in.data(), in.size());
    unsigned char out[64];
    size_t n = conv->convert(conv, out, sizeof(out), p);
    // Some output must exist first; otherwise the converter could still be in its initial state
    // and the closing would prove nothing.
    ASSERT_GT(n, 0u) << c.what;
    size_t need = strlen(c.closing);
    if (need > 0) {  // too little room: nothing written, nothing changed
      // One byte less than needed must give the value -1, distinct from 0, which means that there
      // is nothing to close. For the rows that close with SI alone this passes a capacity of 0.
      // That the state survived the refusal is shown by the next call, which still has to produce
      // the full closing.
      EXPECT_EQ(ef_conv_finish(conv, out, need - 1), static_cast<size_t>(-1)) << c.what;
    }
    unsigned char tail[EF_CONV_FINISH_MAX];
    size_t t = ef_conv_finish(conv, tail, sizeof(tail));
    // This has to stop the test: -1 as a size_t is the largest value, and using it as a length
    // below would read far beyond tail.
    ASSERT_NE(t, static_cast<size_t>(-1)) << c.what;
    EXPECT_EQ(hex(bytes(tail, tail + t)), hex(to_bytes(c.closing))) << c.what;
    EXPECT_EQ(ef_conv_finish(conv, tail, sizeof(tail)), 0u) << c.what;  // already closed
    // Afterwards the converter writes as a new one would.
    ef_conv *fresh = c.make();
    // convert consumed the input, so the same bytes are set again before each of the two runs;
    // otherwise the second would compare against an empty text.
    p->set_input(p, in.data(), in.size());
    unsigned char again[64];
    size_t a = conv->convert(conv, again, sizeof(again), p);
    p->set_input(p, in.data(), in.size());
    unsigned char first[64];
    size_t f = fresh->convert(fresh, first, sizeof(first), p);
    // Equality with a new converter covers state that the closing bytes do not show. ISO-2022-KR,
    // for example, has to write its header ESC $ ) C again here, although the closing was only SI.
    EXPECT_EQ(hex(bytes(again, again + a)), hex(bytes(first, first + f))) << c.what;
    fresh->destroy(fresh);
    conv->destroy(conv);
    p->destroy(p);
  }
  // A converter without shift state: nothing to write, its state untouched
  // (UTF-16 would otherwise repeat its byte-order mark).
  ef_conv *u = ef_utf16_conv_new();
  unsigned char tail[EF_CONV_FINISH_MAX];
  // Zero here means nothing to write, not a failure, so a caller can finish any converter without
  // knowing whether it has shift state.
  EXPECT_EQ(ef_conv_finish(u, tail, sizeof(tail)), 0u);
  u->destroy(u);
}

}  // namespace

namespace {

// Compound text in a Big5 locale (a process of its own: the locale's
// preference list is chosen once per process).
TEST(Big5Locale, CompoundTextWritesBig5Segments) {
  if (!bl_locale_init("zh_TW.BIG5")) GTEST_SKIP() << "locale zh_TW.BIG5 not installed";
  // Guards against a locale that was accepted but reports another codeset, in which case the
  // expected Big5 segments would not apply.
  ASSERT_STREQ(bl_get_codeset(), "BIG5");
  // The two bytes after the escape give the segment's length in base 128 with the high bits set:
  // 80 89 is 0 * 128 + 9, counting six bytes of name, the STX and the two bytes of one character.
  // A segment of two characters would need 80 8B.
  const bytes header = cat({{0x1B, '%', '/', '2', 0x80, 0x89}, to_bytes("big5-0"), {0x02}});
  // The variant form spells the name in capitals and repeats the length, name and STX before the
  // text, while the first length still says 9.
  const bytes duplicated = cat({{0x1B, '%', '/', '2', 0x80, 0x89},
                                to_bytes("BIG5-0"),
                                {0x02, 0x80, 0x89},
                                to_bytes("BIG5-0"),
                                {0x02}});
  const ef_char big5 = make_char(BIG5, {0xA4, 0x40});
  EXPECT_EQ(hex(convert_chars(ef_xct_conv_new, {big5})), hex(cat({header, {0xA4, 0x40}})));
  // CNS 11643 and Unicode come out as Big5 too.
  EXPECT_EQ(
      hex(convert_chars(ef_xct_conv_new, {make_char(CNS11643_1992_1, {0x44, 0x21}), ucs4(0x4E00)})),
      hex(cat({header, {0xA4, 0x40}, header, {0xA4, 0x40}})));
  // The duplicated header, after which ASCII and Latin-1 are designated again.
  EXPECT_EQ(hex(convert_chars(ef_xct_big5_buggy_conv_new, {big5, A, E_ACUTE, B})),
            hex(cat({duplicated, {0xA4, 0x40, 0x1B, '(', 'B', 0x41, 0x1B, '-', 'A', 0xE9, 0x42}})));
  // And the compound-text parser reads both forms back.
  for (conv_new_fn make : {ef_xct_conv_new, ef_xct_big5_buggy_conv_new}) {
    // The repeated big5 character checks that the reader finds its way from one Big5 character to
    // the next in both forms, and the two after it that ASCII and Latin-1 are in force again once
    // the Big5 text has ended.
    bytes ct = convert_chars(make, {big5, big5, A, E_ACUTE});
    auto d = tessel_test::decode_whole(ef_xct_parser_new, ct);
    EXPECT_EQ(d.chars, (std::vector<std::string>{C(BIG5, "A4 40"), C(BIG5, "A4 40"),
                                                 C(US_ASCII, "41"), C(ISO8859_1_R, "69")}));
  }
}

}  // namespace

namespace {

// glibc names the codeset of zh_HK.big5hkscs "BIG5-HKSCS": compound text
// there writes Big5 segments as under "BIG5".
TEST(Big5HkscsLocale, CompoundTextWritesBig5Segments) {
  if (!bl_locale_init("zh_HK.big5hkscs")) GTEST_SKIP() << "locale zh_HK.big5hkscs not installed";
  ASSERT_STREQ(bl_get_codeset(), "BIG5-HKSCS");
  const bytes header = cat({{0x1B, '%', '/', '2', 0x80, 0x89}, to_bytes("big5-0"), {0x02}});
  // The CNS character 44 21 is converted to Big5 A4 40, and the segment is named "big5-0" even
  // though the codeset's own name is longer.
  EXPECT_EQ(hex(convert_chars(ef_xct_conv_new, {make_char(CNS11643_1992_1, {0x44, 0x21})})),
            hex(cat({header, {0xA4, 0x40}})));
}

}  // namespace

namespace {

// Compound text in a GBK locale (generated by the test's fixture): GB 2312
// characters are written as GBK segments and stay there.
TEST(GbkLocale, CompoundTextWritesGbkSegments) {
  if (!bl_locale_init("zh_CN.GBK")) GTEST_SKIP() << "locale zh_CN.GBK not available";
  ASSERT_STREQ(bl_get_codeset(), "GBK");
  // The length is 80 88, that is 8: five bytes of "gbk-0", the STX and two character bytes.
  const bytes header = cat({{0x1B, '%', '/', '2', 0x80, 0x88}, to_bytes("gbk-0"), {0x02}});
  // HANZI and U+554A are the same character from two sources, and both end as B0 A1 behind a
  // header of their own. The A that follows needs no escape, since a segment leaves ASCII
  // designated in G0. In a locale that is not Chinese, the same hanzi would be written as ESC $ (
  // A 30 21.
  EXPECT_EQ(hex(convert_chars(ef_xct_conv_new, {HANZI, ucs4(0x554A), A})),
            hex(cat({header, {0xB0, 0xA1}, header, {0xB0, 0xA1}, {0x41}})));
}

}  // namespace
