// The parser base functions, the UTF-8/16/32 codecs and the code-point
// parser: byte vectors in, characters out, and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>

#include "test_util.h"

using tessel_test::bytes;
using tessel_test::describe;
using tessel_test::hex;

namespace {

// Characters written as "A" (US_ASCII) or "U+XXXX" (UCS-4).
std::string show(const std::vector<std::string> &chars) {
  // Takes the "cs:size:prop:bytes" text of describe() apart again. The property is parsed but left
  // out of the result, so tables compared through show() say nothing about properties.
  std::string s;
  for (auto &c : chars) {
    if (!s.empty()) s += ' ';
    int cs;
    unsigned size, prop;
    // Stays empty when a character has no code bytes, since the last conversion then matches
    // nothing. Four bytes in hex take 11 characters, so the limit of 15 cuts nothing off.
    char body[16] = "";
    sscanf(c.c_str(), "%d:%u:%u:%15[^\n]", &cs, &size, &prop, body);
    unsigned b[4] = {0, 0, 0, 0};
    sscanf(body, "%x %x %x %x", &b[0], &b[1], &b[2], &b[3]);
    char out[32];
    if (cs == US_ASCII && size == 1) {
      // Controls and DEL come out as '?', the same as a real question mark: 41 7F reads "A ?".
      snprintf(out, sizeof(out), "%c", b[0] >= 0x20 && b[0] < 0x7F ? b[0] : '?');
    } else if (cs == ISO10646_UCS4 && size == 4) {
      snprintf(out, sizeof(out), "U+%04X", (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
    } else {
      // Any other charset or size keeps its full description, so a character decoded into the
      // wrong set fails visibly instead of passing for the expected code point.
      snprintf(out, sizeof(out), "[%s]", c.c_str());
    }
    s += out;
  }
  return s;
}

// A row with empty chars and tail 0 means the bytes were dropped as malformed; a nonzero tail
// means they were kept as the start of a character that more input could complete.
struct DecodeCase {
  bytes in;
  const char *chars;  // as show() writes them
  size_t tail;        // bytes left unconsumed at the end
};

// Checks the row against one undivided buffer first, then uses that same decoding as the reference
// for all the split positions. Only the length of the tail is compared with the table; its content
// is compared between the split and the undivided runs.
void run_decode_cases(const tessel_test::parser_maker &make, const std::vector<DecodeCase> &cases) {
  for (const auto &c : cases) {
    auto d = tessel_test::decode_whole(make, c.in);
    EXPECT_EQ(show(d.chars), c.chars) << hex(c.in);
    EXPECT_EQ(d.tail.size(), c.tail) << hex(c.in);
    tessel_test::expect_split_invariant(make, c.in);
  }
}

// Dropping a malformed sequence must not swallow the valid byte that ended it. In E3 41 42 the
// lead asks for two continuations, 41 is not one, so E3 alone is lost and "A B" remains. ED A0 80
// would be U+D800 and F4 90 80 80 would be 0x110000, so both vanish without a character.
TEST(Utf8Parser, DecodeTable) {
  run_decode_cases(ef_utf8_parser_new,
                   {
                       {{0x41, 0x7F}, "A ?", 0},
                       {{0xC3, 0xA9, 0xE2, 0x82, 0xAC}, "U+00E9 U+20AC", 0},
                       {{0xF0, 0x9F, 0x98, 0x80}, "U+1F600", 0},
                       {{0xE3, 0x81}, "", 2},               // incomplete at the end
                       {{0xC0, 0x80}, "", 0},               // overlong NUL
                       {{0xE0, 0x80, 0xAF, 0x41}, "A", 0},  // overlong '/'
                       {{0xF0, 0x8F, 0xBF, 0xBF}, "", 0},   // overlong U+FFFF
                       {{0xE3, 0x41, 0x42}, "A B", 0},      // lead without continuation
                       // Only Unicode scalar values: encoded surrogates, values above
                       // U+10FFFF and the five- and six-byte forms are malformed.
                       {{0xED, 0xA0, 0x80, 0x41, 0xED, 0xBF, 0xBF}, "A", 0},
                       {{0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}, "U+D7FF U+E000", 0},
                       {{0xF4, 0x8F, 0xBF, 0xBF, 0xF4, 0x90, 0x80, 0x80}, "U+10FFFF", 0},
                       {{0xF8, 0x88, 0x80, 0x80, 0x80}, "", 0},
                       {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, "", 0},
                       {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0x41}, "A", 0},
                       {{0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}, "", 0},  // overlong six-byte form
                       {{0xFE, 0x41, 0xFF}, "A", 0},
                       // A continuation is 10xxxxxx: a lead is no continuation, so the
                       // first lead is malformed and the second starts a character.
                       {{0xC3, 0xC3, 0xA9}, "U+00E9", 0},
                       {{0xE3, 0x81, 0xC2, 0xA0}, "U+00A0", 0},
                       {{0xF0, 0x9F, 0xF8, 0x80, 0x41}, "A", 0},
                       {{0x80}, "", 0},
                   });
}

// Sets the parser's own next_char, which stops at what it cannot decode, against
// ef_parser_next_char, which skips malformed bytes. The position left behind matters as much as
// the result, because callers carry the unread bytes into their next buffer.
TEST(Utf8Parser, PositionAfterFailures) {
  ef_parser *p = ef_utf8_parser_new();
  ef_char c;
  const unsigned char tail[] = {0x41, 0xE3, 0x81};
  p->set_input(p, tail, sizeof(tail));
  ASSERT_EQ(p->next_char(p, &c), 1);
  // E3 81 lacks its third byte, so the parser must step back to E3: remaining is 2 and cur points
  // at the lead, ready to be joined with later input.
  EXPECT_EQ(p->next_char(p, &c), 0);
  EXPECT_EQ(p->at_end, 1);
  EXPECT_EQ(p->remaining, 2u);
  EXPECT_EQ(p->cur, tail + 1);

  // A lone undecodable last byte is consumed by the skipping reader.
  const unsigned char lone[] = {0xFF};
  p->set_input(p, lone, 1);
  EXPECT_EQ(ef_parser_next_char(p, &c), 0);
  // at_end with remaining 0 means that nothing is to be carried over. With remaining above 0, as
  // in the first case, decode_chunks() would keep the bytes for the next chunk.
  EXPECT_EQ(p->at_end, 1);
  EXPECT_EQ(p->remaining, 0u);
  EXPECT_EQ(p->next_char(p, &c), 0);

  // Properties of decoded characters come from the property table.
  const unsigned char mark[] = {0xCC, 0x81, 0xEA, 0xB0, 0x80};
  p->set_input(p, mark, sizeof(mark));
  // CC 81 is U+0301, from (0x0C << 6) | 0x01, and EA B0 80 is U+AC00. Together they cover a
  // character with two property bits and one with a single bit.
  ASSERT_EQ(p->next_char(p, &c), 1);
  EXPECT_EQ(c.property, EF_PROP_COMBINING | EF_PROP_AMBIGUOUS_WIDTH);
  ASSERT_EQ(p->next_char(p, &c), 1);
  EXPECT_EQ(c.property, EF_PROP_FULL_WIDTH);

  // init clears the position.
  p->init(p);
  EXPECT_EQ(p->cur, nullptr);
  EXPECT_EQ(p->remaining, 0u);
  EXPECT_EQ(p->at_end, 0);
  p->destroy(p);
}

// Works on a bare ef_parser with no decoder behind it, so cur and remaining are set by hand. The
// steps build on each other: the mark taken at the start of buf serves all the resets until a new
// one is set.
TEST(ParserBase, IncrementMarkAndReset) {
  ef_parser p;
  ef_parser_init(&p);
  const unsigned char buf[] = {1, 2, 3, 4};
  p.cur = buf;
  p.remaining = 4;
  __ef_parser_mark(&p);
  // The increment functions return the bytes still left, not the bytes passed: 4 - 1 gives 3, then
  // 3 - 2 gives 1.
  EXPECT_EQ(__ef_parser_increment(&p), 3u);
  EXPECT_EQ(__ef_parser_n_increment(&p, 2), 1u);
  EXPECT_EQ(p.cur, buf + 3);
  __ef_parser_reset(&p);
  EXPECT_EQ(p.cur, buf);
  EXPECT_EQ(p.remaining, 4u);

  EXPECT_EQ(__ef_parser_n_increment(&p, 4), 0u);  // reaching the end sets at_end
  EXPECT_EQ(p.at_end, 1);
  EXPECT_EQ(p.cur, buf + 4);
  __ef_parser_reset(&p);
  EXPECT_EQ(p.at_end, 1);  // plain reset keeps at_end
  // Asks for 9 bytes when 4 are left. The full reset must still find its way back to the mark with
  // all 4 bytes, and unlike the plain reset it clears at_end.
  __ef_parser_n_increment(&p, 9);
  __ef_parser_full_reset(&p);
  EXPECT_EQ(p.at_end, 0);
  EXPECT_EQ(p.remaining, 4u);

  // full_reset with the mark at the current position keeps at_end.
  p.at_end = 1;
  __ef_parser_mark(&p);
  __ef_parser_full_reset(&p);
  EXPECT_EQ(p.at_end, 1);

  EXPECT_EQ(__ef_parser_increment(&p), 3u);
  p.remaining = 1;
  EXPECT_EQ(__ef_parser_increment(&p), 0u);
  EXPECT_EQ(p.at_end, 1);
}

// A byte order mark yields no character, and a swapped one flips the order for what follows. In
// the third row FF FE turns to little-endian, where FE FF in turn reads as 0xFFFE and flips back,
// so 00 43 is "C". D8 3D DE 00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
TEST(Utf16Parser, DecodeTable) {
  run_decode_cases(
      ef_utf16_parser_new,
      {
          {{0x00, 0x41, 0x30, 0x42}, "A U+3042", 0},
          {{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, "A B", 0},  // mark switches to little-endian
          {{0x00, 0x41, 0xFF, 0xFE, 0x42, 0x00, 0xFE, 0xFF, 0x00, 0x43},
           "A B C",
           0},  // marks anywhere
          {{0xD8, 0x3D, 0xDE, 0x00}, "U+1F600", 0},
          // A lone surrogate's unit is dropped; the units after it stay in step.
          {{0x00, 0x41, 0xD8, 0x00, 0x00, 0x42, 0x00, 0x43}, "A B C", 0},
          {{0xD8, 0x3D, 0x00, 0x41}, "A", 0},
          {{0xDC, 0x00, 0x00, 0x41}, "A", 0},
          {{0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}, "U+1F600", 0},
          {{0xD8, 0x3D, 0xDE}, "", 3},  // incomplete pair
          {{0x00, 0x41, 0x30}, "A", 1},
          {{0xFE, 0xFF}, "", 0},
      });
  // The little-endian parser differs in its starting order but obeys marks too: FE FF reads as
  // 0xFFFE here, so 00 41 after it is big-endian.
  run_decode_cases(ef_utf16le_parser_new,
                   {
                       {{0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, "A U+1F600", 0},
                       {{0xFE, 0xFF, 0x00, 0x41}, "A", 0},
                   });
}

// Marks work as in UTF-16 but take four bytes: FF FE 00 00 is the swapped form for a big-endian
// reader. An invalid value costs its whole four-byte unit, which keeps the following units
// aligned.
TEST(Utf32Parser, DecodeTable) {
  run_decode_cases(
      ef_utf32_parser_new,
      {
          {{0, 0, 0, 0x41}, "A", 0},
          {{0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}, "A", 0},
          {{0, 0, 0, 0x41, 0, 0, 0xFE, 0xFF, 0, 1, 0xF6, 0x00}, "A U+1F600", 0},
          {{0, 0x11, 0, 0, 0, 0, 0, 0x41}, "A", 0},  // above U+10FFFF: the unit is dropped
          {{0, 0, 0xD8, 0, 0, 0x10, 0xFF, 0xFF}, "U+10FFFF", 0},  // and a surrogate
          {{0, 0, 0x30}, "", 3},
      });
  // 00 F6 01 00 is U+1F600 in little-endian order. The bytes 00 00 FE FF are then a swapped mark,
  // so the last unit is read big-endian.
  run_decode_cases(ef_utf32le_parser_new,
                   {
                       {{0x41, 0, 0, 0}, "A", 0},
                       {{0x00, 0xF6, 0x01, 0x00, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0x42}, "U+1F600 B", 0},
                   });
}

// This parser has no charset of its own: set_input takes the charset in the bits above the low 16
// of the length and the byte count in those low 16.
TEST(CodepointParser, CharsetAndSizeFromTheLength) {
  ef_parser *p = ef_codepoint_parser_new();
  ef_char c;
  const unsigned char jis[] = {0x24, 0x22, 0x25, 0x21};
  // The charset is 130, so the length passed is 0x820004: charset 0x82, four bytes, hence two
  // characters of two bytes.
  p->set_input(p, jis, (static_cast<size_t>(JISX0208_1983) << 16) | 4);
  std::vector<std::string> got;
  while (ef_parser_next_char(p, &c)) got.push_back(describe(c));
  EXPECT_EQ(got, (std::vector<std::string>{"130:2:0:24 22", "130:2:0:25 21"}));

  const struct {
    int cs;
    unsigned size;
  } sizes[] = {{ISO10646_UCS4, 4}, {ISO10646_UCS2, 2}, {JISX0208_NEC_EXT, 2},
               {BIG5, 2},          {US_ASCII, 1},      {ISO8859_1_R, 1},
               {KOI8_R, 1}};
  // Four bytes hold at least one character of each size in the table. One character is read per
  // charset, and the next set_input discards the rest.
  const unsigned char data[4] = {0, 0, 0x30, 0x42};
  for (auto &s : sizes) {
    p->set_input(p, data, (static_cast<size_t>(s.cs) << 16) | 4);
    // Stops the test on failure, since c would otherwise still hold the character of the charset
    // before.
    ASSERT_EQ(p->next_char(p, &c), 1) << s.cs;
    EXPECT_EQ(c.size, s.size) << s.cs;
    EXPECT_EQ(c.cs, s.cs);
  }
  // Fewer bytes than one character: nothing, at_end.
  p->set_input(p, data, (static_cast<size_t>(ISO10646_UCS4) << 16) | 3);
  EXPECT_EQ(p->next_char(p, &c), 0);
  EXPECT_EQ(p->at_end, 1);
  p->destroy(p);
}

// ---- converters ----

ef_parser *make_code_parser(const std::vector<uint32_t> &codes, bytes &storage) {
  // The parser reads from storage without owning it, so the caller must keep it alive and
  // unchanged while the parser is in use. The wrapper's 16-bit length allows at most 16383 code
  // points.
  storage.clear();
  for (uint32_t v : codes) tessel_test::append_ucs4(storage, v);
  ef_parser *p = tessel_test::ucs4_codepoint_parser_new();
  p->set_input(p, storage.data(), storage.size());
  return p;
}

// Makes a single call, unlike convert_all(), so that a test can look at the parser between calls.
// The result is cut to the count returned, which must not exceed cap. With cap 0 the data pointer
// may be null and the converter must write nothing.
bytes convert(ef_conv *c, ef_parser *p, size_t cap) {
  bytes out(cap);
  out.resize(c->convert(c, out.data(), cap, p));
  return out;
}

// The rows hold the first and last value of the lengths from two to six bytes. The converter
// writes values far beyond U+10FFFF, which the UTF-8 parser above would drop, so these rows do not
// survive a round trip. A value above 0x7FFFFFFF becomes a space.
TEST(Utf8Conv, EncodeTable) {
  const struct {
    std::vector<uint32_t> codes;
    const char *out;
  } cases[] = {
      {{0x41, 0x7F}, "41 7F"},
      {{0x80, 0x7FF}, "C2 80 DF BF"},
      {{0x20AC, 0xFFFF}, "E2 82 AC EF BF BF"},
      {{0x10000, 0x1FFFFF}, "F0 90 80 80 F7 BF BF BF"},
      {{0x200000, 0x3FFFFFF}, "F8 88 80 80 80 FB BF BF BF BF"},
      {{0x4000000, 0x7FFFFFFF}, "FC 84 80 80 80 80 FD BF BF BF BF BF"},
      {{0x80000000}, "20"},
  };
  for (auto &t : cases) {
    // Declared before the parser and inside the loop, so the bytes outlive the parser that points
    // into them.
    bytes store;
    ef_parser *p = make_code_parser(t.codes, store);
    ef_conv *c = ef_utf8_conv_new();
    EXPECT_EQ(hex(convert(c, p, 64)), t.out);
    p->destroy(p);
    c->destroy(c);
  }
}

TEST(Utf8Conv, FullBufferGivesTheCharacterBack) {
  bytes store;
  ef_parser *p = make_code_parser({0x20AC}, store);
  ef_conv *c = ef_utf8_conv_new();
  // U+20AC needs three bytes and two are offered. The call must write nothing, restore all four
  // input bytes and leave at_end at 0, or the retry with more room would find no character.
  EXPECT_EQ(hex(convert(c, p, 2)), "");
  EXPECT_EQ(p->remaining, 4u);
  EXPECT_EQ(p->at_end, 0);
  EXPECT_EQ(hex(convert(c, p, 3)), "E2 82 AC");  // exactly fills the buffer
  EXPECT_EQ(hex(convert(c, p, 3)), "");
  p->destroy(p);
  c->destroy(c);
}

TEST(Utf8Conv, OtherCharsetsGoThroughUcs4OrTheHook) {
  // JIS X 0201 Roman is built in; C1 bytes as US_ASCII become U+0080..;
  // DEC special graphics cannot be mapped.
  ef_parser *p = ef_codepoint_parser_new();
  ef_conv *c = ef_utf8_conv_new();
  const unsigned char roman[] = {0x41, 0x5C};
  p->set_input(p, roman, (static_cast<size_t>(JISX0201_ROMAN) << 16) | 2);
  // 5C is the yen sign in this set, not a backslash, hence U+00A5 and the bytes C2 A5.
  EXPECT_EQ(hex(convert(c, p, 16)), "41 C2 A5");
  const unsigned char c1[] = {0x85};
  p->set_input(p, c1, (static_cast<size_t>(US_ASCII) << 16) | 1);
  EXPECT_EQ(hex(convert(c, p, 16)), "C2 85");
  const unsigned char dec[] = {0x71, 0x71};
  p->set_input(p, dec, (static_cast<size_t>(DEC_SPECIAL) << 16) | 2);
  EXPECT_EQ(hex(convert(c, p, 16)), "");  // dropped without a hook
  c->illegal_char = tessel_test::question_mark_hook;
  p->set_input(p, dec, (static_cast<size_t>(DEC_SPECIAL) << 16) | 2);
  EXPECT_EQ(hex(convert(c, p, 16)), "3F 3F");
  p->set_input(p, dec, (static_cast<size_t>(DEC_SPECIAL) << 16) | 2);
  EXPECT_EQ(hex(convert(c, p, 0)), "");  // hook reports full: character given back
  // Empty output alone cannot tell a dropped character from one that did not fit; the two bytes
  // still remaining show that the first character was given back.
  EXPECT_EQ(p->remaining, 2u);
  p->destroy(p);
  c->destroy(c);
}

// A lone surrogate is written as it stands, while a value above U+10FFFF has no UTF-16 form and
// goes to the hook. The hook's bytes enter the output unconverted: its "?" is the single byte 3F,
// not a two-byte unit. For U+10FFFF, 0xFFFFF splits into 0x3FF twice, giving DB FF DF FF.
TEST(Utf16Conv, EncodeTable) {
  const struct {
    ef_conv *(*make)(void);
    std::vector<uint32_t> codes;
    const char *out;
    int illegal;
  } cases[] = {
      {ef_utf16_conv_new, {0x41, 0x3042}, "00 41 30 42", 0},
      {ef_utf16_conv_new, {0x1F600}, "D8 3D DE 00", 0},
      {ef_utf16le_conv_new, {0x1F600, 0x41}, "3D D8 00 DE 41 00", 0},
      {ef_utf16_conv_new, {0xD800, 0x10FFFF}, "D8 00 DB FF DF FF", 0},
      {ef_utf16_conv_new, {0x110000, 0x41}, "3F 00 41", 1},
      {ef_utf16le_conv_new, {0x110000}, "3F", 1},
  };
  for (auto &t : cases) {
    bytes store;
    ef_parser *p = make_code_parser(t.codes, store);
    ef_conv *c = t.make();
    c->illegal_char = tessel_test::question_mark_hook;
    EXPECT_EQ(hex(convert(c, p, 64)), t.out);
    p->destroy(p);
    c->destroy(c);
  }
  // Characters of other sets go through UCS-4; JIS X 0201 Roman letters
  // come back as US_ASCII and are written as such.
  {
    ef_parser *p = ef_codepoint_parser_new();
    ef_conv *c = ef_utf16le_conv_new();
    const unsigned char roman[] = {0x41, 0x5C};
    p->set_input(p, roman, (static_cast<size_t>(JISX0201_ROMAN) << 16) | 2);
    EXPECT_EQ(hex(convert(c, p, 16)), "41 00 A5 00");
    p->destroy(p);
    c->destroy(c);
  }
  // A pair needs all four bytes.
  bytes store;
  ef_parser *p = make_code_parser({0x41, 0x1F600}, store);
  ef_conv *c = ef_utf16_conv_new();
  // "A" takes two of the five bytes and leaves three. Half a pair must not be written, so the
  // whole character waits for the next call.
  EXPECT_EQ(hex(convert(c, p, 5)), "00 41");
  EXPECT_EQ(hex(convert(c, p, 5)), "D8 3D DE 00");
  p->destroy(p);
  c->destroy(c);
}

TEST(Utf32Conv, MarkOncePerInit) {
  bytes store;
  ef_parser *p = make_code_parser({0x41, 0x1F600}, store);
  ef_conv *c = ef_utf32_conv_new();
  // The mark does not fit in three bytes, and this failed attempt must not count as having written
  // it. Four bytes then hold the mark alone, and seven hold one character with three bytes unused.
  EXPECT_EQ(hex(convert(c, p, 3)), "");
  EXPECT_EQ(hex(convert(c, p, 4)), "00 00 FE FF");
  EXPECT_EQ(hex(convert(c, p, 7)), "00 00 00 41");
  EXPECT_EQ(hex(convert(c, p, 8)), "00 01 F6 00");
  c->init(c);
  // This parser's set_input keeps the low 16 bits of the length and puts in the UCS-4 charset
  // itself, so the charset given here changes nothing.
  p->set_input(p, store.data(), (static_cast<size_t>(ISO10646_UCS4) << 16) | store.size());
  EXPECT_EQ(hex(convert(c, p, 8)), "00 00 FE FF 00 00 00 41");
  p->destroy(p);
  c->destroy(c);
}

// ---- the streaming property over every codec of this family ----

const bytes &sample_text() {
  // Mixes characters of one to four UTF-8 bytes and ends in a combining mark. Tests below insert
  // bytes at fixed offsets, so changing the start of the text changes which character they hit: é,
  // for example, occupies offsets 3 and 4.
  static const bytes text = tessel_test::to_bytes(
      "Tx \xC3\xA9\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xD8\xB9\xD8\xB1 "
      "\xE0\xA4\xB9\xE0\xA4\xBF \xEA\xB0\x80\xCC\x81");
  return text;
}

bytes encode_with(ef_conv *(*make_conv)(void), const bytes &text = sample_text()) {
  // convert_all() keeps calling until nothing more is written, so 4096 is the room per call and no
  // limit on the text.
  return tessel_test::convert_all(ef_utf8_parser_new, make_conv, text, 4096);
}

TEST(Streaming, ParsersKeepSplitInvariance) {
  // Well-formed text, and text with malformed and truncated pieces.
  bytes broken = sample_text();
  // Offset 5 lies between é and the euro sign, so both stay whole around the damage.
  broken.insert(broken.begin() + 5, {0xE3, 0x41, 0xC0, 0x80, 0xFE});
  // F0 9F begins a four-byte character that is never finished; it must come out as the same
  // two-byte tail wherever the input is cut.
  broken.push_back(0xF0);
  broken.push_back(0x9F);
  tessel_test::expect_split_invariant(ef_utf8_parser_new, sample_text());
  tessel_test::expect_split_invariant(ef_utf8_parser_new, broken);

  bytes u16 = encode_with(ef_utf16_conv_new);
  // The UTF-16 converter writes no mark, so offset 6 comes right after the three units of "Tx ".
  u16.insert(u16.begin() + 6, {0xFF, 0xFE});  // the rest reads little-endian
  // Makes the length odd, leaving one byte as the tail.
  u16.push_back(0xD8);
  tessel_test::expect_split_invariant(ef_utf16_parser_new, u16);
  tessel_test::expect_split_invariant(ef_utf16le_parser_new, encode_with(ef_utf16le_conv_new));
  bytes u32 = encode_with(ef_utf32_conv_new);
  // Offset 8 follows the converter's own mark and the "T". The big-endian units after it now read
  // as values above U+10FFFF, such as 0x78000000 for "x", so this checks that dropped units stay
  // in step across splits.
  u32.insert(u32.begin() + 8, {0xFF, 0xFE, 0, 0});
  tessel_test::expect_split_invariant(ef_utf32_parser_new, u32);
  // The same bytes suit the little-endian parser, because the mark at the front switches it to
  // big-endian first.
  tessel_test::expect_split_invariant(ef_utf32le_parser_new, u32);
}

TEST(Streaming, ConvertersKeepCapacityInvariance) {
  const struct {
    const char *name;
    ef_parser *(*parser)(void);
    ef_conv *(*conv)(void);
    size_t max_unit;
  } pairs[] = {
      {"utf8>utf8", ef_utf8_parser_new, ef_utf8_conv_new, 4},
      {"utf8>utf16", ef_utf8_parser_new, ef_utf16_conv_new, 4},
      {"utf8>utf16le", ef_utf8_parser_new, ef_utf16le_conv_new, 4},
      {"utf8>utf32", ef_utf8_parser_new, ef_utf32_conv_new, 4},
  };
  bytes broken = sample_text();
  broken.insert(broken.begin() + 3, {0xE3, 0x41, 0xC0, 0x80});
  for (auto &p : pairs) {
    SCOPED_TRACE(p.name);
    // Below max_unit the output may stop early. With capacity 1, UTF-8 output is 54 78 20 41; then
    // é needs two bytes, a call writes nothing and the run ends with a prefix. Four is enough for
    // UTF-32 as well, since the mark can go out in a call of its own.
    tessel_test::expect_capacity_invariant(p.parser, p.conv, broken, p.max_unit);
  }
  // The general (non-fused) path, through a parser of another kind.
  bytes u16 = encode_with(ef_utf16_conv_new);
  tessel_test::expect_capacity_invariant(ef_utf16_parser_new, ef_utf8_conv_new, u16, 4);
  tessel_test::expect_capacity_invariant(ef_utf32_parser_new, ef_utf16le_conv_new,
                                         encode_with(ef_utf32_conv_new), 4);
}

// Round trips: UTF-8 through each wide encoding and back is the identity.
TEST(Streaming, RoundTripsThroughWideEncodings) {
  // UTF-16 is written without a mark, so its converter and parser must agree on the byte order.
  // UTF-32 output begins with one, which is why the little-endian parser can read it.
  const struct {
    ef_conv *(*conv)(void);
    ef_parser *(*parser)(void);
  } wide[] = {{ef_utf16_conv_new, ef_utf16_parser_new},
              {ef_utf16le_conv_new, ef_utf16le_parser_new},
              {ef_utf32_conv_new, ef_utf32_parser_new},
              {ef_utf32_conv_new, ef_utf32le_parser_new}};  // the mark decides the byte order
  for (auto &w : wide) {
    bytes mid = encode_with(w.conv);
    bytes back = tessel_test::convert_all(w.parser, ef_utf8_conv_new, mid, 4096);
    EXPECT_EQ(hex(back), hex(sample_text()));
  }
}

}  // namespace

namespace {

// The converters' fused paths for the UTF parsers and the UCS-4 code-point
// parser write exactly what their general path writes, at every capacity,
// on clean and damaged input.
TEST(FusedPaths, SameBytesAsTheGeneralPath) {
  // convert_all() passes a plain byte count, so the code-point parser needs the wrapper that adds
  // the charset. That wrapper also limits an input to 65535 bytes.
  ef_parser *(*const parsers[])(void) = {
      ef_utf8_parser_new,  ef_utf16_parser_new,   ef_utf16le_parser_new,
      ef_utf32_parser_new, ef_utf32le_parser_new, tessel_test::ucs4_codepoint_parser_new};
  ef_conv *(*const convs[])(void) = {ef_utf8_conv_new, ef_utf16_conv_new, ef_utf16le_conv_new,
                                     ef_utf32_conv_new};
  std::vector<bytes> inputs;
  bytes text = sample_text();
  inputs.push_back(text);
  bytes broken = text;
  // Offset 4 falls inside é: its lead C3 is left without a continuation, and its A9 turns up after
  // the inserted bytes as a stray one.
  broken.insert(broken.begin() + 4,
                {0xE3, 0x41, 0xC0, 0x80, 0xED, 0xA0, 0x80, 0xF8, 0x88, 0x80, 0x80,
                 0x80, 0xC3, 0xC3, 0xFE, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0xD8, 0x3D,
                 0x00, 0xC1, 0x81, 0xE0, 0x81, 0x81, 0xE0, 0x9F, 0xBF});
  // Overlong forms right after valid characters.
  broken.insert(broken.end(), {0x41, 0xE0, 0x9F, 0xBF, 0x41, 0xC1, 0x81, 0x42, 0xDF, 0x41});
  broken.push_back(0xE2);
  inputs.push_back(broken);
  // Long ASCII runs, broken by other characters at every alignment.
  bytes ascii = tessel_test::to_bytes(
      "The quick brown fox jumps over 13 lazy dogs.\n\xC3\xA9 plain words again, "
      "and \xE2\x82\xAC then ascii x\xF0\x9F\x98\x80yz0123456789 abcdefgh end");
  inputs.push_back(ascii);
  for (auto conv : convs) {
    // The encoded forms go to all the parsers, not just the matching one, so they serve both as
    // valid input and as damaged input.
    inputs.push_back(encode_with(conv));
    inputs.push_back(encode_with(conv, ascii));
  }
  bytes wide = encode_with(ef_utf16_conv_new);
  // Offset 10 is a unit boundary, after the euro sign. A lone low surrogate, then a high one
  // followed by "A", then a mark that makes the rest little-endian.
  wide.insert(wide.begin() + 10, {0xDC, 0x00, 0xD8, 0x00, 0x00, 0x41, 0xFF, 0xFE});
  inputs.push_back(wide);
  // As big-endian units: 0x41, 0x80000000, 0x110000, 0x7FFFFFFF and the surrogate 0xD801, then two
  // bytes of an incomplete unit. The code-point parser can hand such values to the converters,
  // where the UTF-32 parsers drop them.
  bytes big_values = {0, 0,    0,    0x41, 0x80, 0, 0, 0,    0,    0x11, 0,
                      0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0xD8, 0x01, 0,    0};
  inputs.push_back(big_values);
  // The counts here and in the next loop repeat the lengths of parsers and convs; an entry added
  // there is not tested until they are raised.
  for (size_t pi = 0; pi < 6; pi++) {
    for (size_t ci = 0; ci < 4; ci++) {
      for (size_t ii = 0; ii < inputs.size(); ii++) {
        SCOPED_TRACE(testing::Message()
                     << "parser " << pi << " converter " << ci << " input " << ii);
        auto fused = [&] { return parsers[pi](); };
        // Wraps a fresh parser for each run. convert_all() destroys it before returning, which
        // frees its slot in the 16-entry list, so the many rounds do not fill it.
        auto general = [&] { return tessel_test::general_path(parsers[pi]()); };
        auto conv = [&] { return convs[ci](); };
        // Small capacities make characters fail to fit, and both paths must then stop at the same
        // character. Capacities such as 5 and 7 leave a few bytes over after whole units, and the
        // large ones give long runs room in a single call.
        for (size_t cap : {1, 2, 3, 5, 7, 64, 4096}) {
          EXPECT_EQ(hex(tessel_test::convert_all(fused, conv, inputs[ii], cap)),
                    hex(tessel_test::convert_all(general, conv, inputs[ii], cap)))
              << "capacity " << cap;
        }
      }
    }
  }
}

}  // namespace
