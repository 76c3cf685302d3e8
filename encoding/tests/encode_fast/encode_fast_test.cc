// Converters fed by the UTF-8 parser or the UCS-4 code-point parser take a
// fused path with per-code-point tables (the stateful ISO 2022 forms and HZ
// from UTF-8 only); the same converter fed by a
// parser it does not recognise takes the general path. Both must write the
// same bytes, for every BMP code point, every output capacity and every
// split of the input.
#include <gtest/gtest.h>
#include <ombu_internal/utf.h>
#include <stdio.h>
#include <string.h>
#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iso2022_conv.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_iso2022cn_conv.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tis620_conv.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_parser.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using tessel_test::bytes;
using tessel_test::hex;

struct kind {
  const char *name;
  ef_conv *(*make)(void);
  size_t max_out = 4;  // the most one character can take, escape sequences included
};

#define K(n) \
  { #n, ef_##n##_conv_new }
#define K_STATEFUL(n) \
  { #n, ef_##n##_conv_new, 8 }
const kind kinds[] = {
    K(koi8_r),
    K(koi8_u),
    K(koi8_t),
    K(georgian_ps),
    K(cp1250),
    K(cp1251),
    K(cp1252),
    K(cp1253),
    K(cp1254),
    K(cp1255),
    K(cp1256),
    K(cp1257),
    K(cp1258),
    K(cp874),
    K(viscii),
    K(iscii_assamese),
    K(iscii_bengali),
    K(iscii_gujarati),
    K(iscii_hindi),
    K(iscii_kannada),
    K(iscii_malayalam),
    K(iscii_oriya),
    K(iscii_punjabi),
    K(iscii_tamil),
    K(iscii_telugu),
    K(iso8859_1),
    K(iso8859_2),
    K(iso8859_3),
    K(iso8859_4),
    K(iso8859_5),
    K(iso8859_6),
    K(iso8859_7),
    K(iso8859_8),
    K(iso8859_9),
    K(iso8859_10),
    K(iso8859_13),
    K(iso8859_14),
    K(iso8859_15),
    K(iso8859_16),
    K(tis620_2533),
    K(tcvn5712_3_1993),
    K(euccn),
    K(euctw),
    K(sjis),
    K(sjisx0213),
    K(big5),
    K(big5hkscs),
    K(gbk),
    K(gb18030_2000),
    K(uhc),
    K(johab),
    K(eucjp),
    K(eucjisx0213),
    K(euckr),
    // Stateful: runs of the set in G0 are copied from a per-code-point memo.
    K_STATEFUL(iso2022jp_7),
    K_STATEFUL(iso2022jp_8),
    K_STATEFUL(iso2022jp2),
    K_STATEFUL(iso2022jp3),
    K_STATEFUL(iso2022kr),
    K_STATEFUL(iso2022cn),
    K_STATEFUL(hz),
};
#undef K
#undef K_STATEFUL

// Writes "[" cs "]" for a character the encoding cannot hold, so that the
// comparison also sees which set such a character arrived in.
size_t mark_illegal(ef_conv *, unsigned char *dst, size_t size, int *is_full, const ef_char *ch) {
  if (size < 3) {
    *is_full = 1;
    return 0;
  }
  dst[0] = '[';
  dst[1] = static_cast<unsigned char>(ch->cs);
  dst[2] = ']';
  return 3;
}

// Whether the converters under test get the hook (without it such
// characters are dropped).
bool hook_on = true;

ef_conv *with_hook(ef_conv *c) {
  if (hook_on) c->illegal_char = mark_illegal;
  return c;
}

// The UTF-8 parser as the converters know it (fused path), and the same
// decoder behind a parser they do not recognise (general path).
ef_parser *fused_parser() { return ef_utf8_parser_new(); }
ef_parser *general_parser() { return tessel_test::general_path(ef_utf8_parser_new()); }

// The code-point parser reading UCS-4, fused and general as above.
ef_parser *fused_ucs4_parser() { return tessel_test::ucs4_codepoint_parser_new(); }
ef_parser *general_ucs4_parser() {
  return tessel_test::general_path(tessel_test::ucs4_codepoint_parser_new());
}

// UCS-4 in pieces the code-point parser can take (its length is 16 bits).
bytes convert_ucs4_all(ef_parser *(*make_parser)(), ef_conv *(*make)(void), const bytes &in) {
  ef_parser *p = make_parser();
  ef_conv *c = with_hook(make());
  bytes out;
  unsigned char buf[4096];
  for (size_t at = 0; at < in.size(); at += 0x8000) {
    p->set_input(p, in.data() + at, std::min<size_t>(0x8000, in.size() - at));
    while (size_t n = c->convert(c, buf, sizeof(buf), p)) out.insert(out.end(), buf, buf + n);
  }
  p->destroy(p);
  c->destroy(c);
  return out;
}

// Every BMP code point, each followed by a newline so that a difference
// is easy to place.
bytes whole_bmp() {
  bytes b;
  for (uint32_t c = 0; c < 0x10000; c++) {
    ombu::utf8_append(b, c);
    b.push_back('\n');
  }
  return b;
}

// A mixed text: long and short ASCII runs, characters of many sets, ones
// no legacy set holds, outside the BMP, and malformed sequences.
bytes mixed_text() {
  bytes b = tessel_test::to_bytes("Plain ASCII, longer than a block: ");
  const uint32_t chars[] = {0xE9,   0x148,   0x430,   0x44F,  0x401,  0x3B1,  0x5D0,
                            0x627,  0xE01,   0x1EA0,  0x10D0, 0x905,  0x985,  0x3042,
                            0x30A2, 0xFF76,  0x4E00,  0x9F8D, 0x2460, 0x2170, 0xAC00,
                            0xD7A3, 0x3131,  0x20AC,  0x2014, 0xAB,   0xA5,   0x203E,
                            0xFFFD, 0x1F600, 0x20000, 0x7E,   0x5C,   'x'};
  for (uint32_t c : chars) {
    ombu::utf8_append(b, c);
    if (c == 0x4E00) b.push_back(' ');
  }
  // Runs of one set and switches between sets, as Japanese text has them.
  for (uint32_t c :
       {0x65E5u, 0x672Cu, 0x8A9Eu, 0x306Eu, 0x30C6u, 0x30ADu, 0x30B9u, 0x30C8u, 0x3002u,
        0x61u,   0x62u,   0x3042u, 0xFF71u, 0xFF72u, 0x2460u, 0x2461u, 0x4E02u, 0x4E04u,
        0xE9u,   0x3044u, 0x9DD7u, 0x4E2Du, 0x6587u, 0x6F22u, 0x5B57u, 0x7Eu,   0x4E2Du,
        0x0Au,   0x4E2Du, 0x570Bu, 0x9AD4u, 0x0Au,   0x63u,   0xD55Cu, 0xAD6Du, 0xC5B4u,
        0x20u,   0xD55Cu, 0xAE00u, 0x7Eu,   0x7Eu,   0x64u})
    ombu::utf8_append(b, c);
  const unsigned char odd[] = {0xFF, 'a', 0x80, 'b',  0xC0, 0xAF, 'c', 0xE4,
                               0xB8, 'd', 0xF8, 0x88, 0x80, 0x80, 0x80};
  b.insert(b.end(), odd, odd + sizeof(odd));
  const char *tail = "end of line\n";
  b.insert(b.end(), tail, tail + strlen(tail));
  ombu::utf8_append(b, 0x4E2D);
  b.push_back(0xE4);  // incomplete tail
  b.push_back(0xB8);
  return b;
}

// The mixed text's characters as UCS-4, with code points above the BMP and
// beyond UCS-4's range, and an incomplete tail.
bytes mixed_ucs4() {
  bytes b;
  const char *ascii = "ASCII as UCS-4: ";
  for (const char *s = ascii; *s; s++) tessel_test::append_ucs4(b, static_cast<unsigned char>(*s));
  const uint32_t chars[] = {0x0,    0x7F,   0xE9,    0x148,   0x430,      0x3B1,  0xE01,
                            0x3042, 0xFF76, 0x4E00,  0x9F8D,  0xAC00,     0x2014, 0xA5,
                            0x5C,   0x7E,   0x1F600, 0x20000, 0x7FFFFFFF, 'x'};
  for (uint32_t c : chars) tessel_test::append_ucs4(b, c);
  b.push_back(0);
  b.push_back(0);
  return b;
}

// What one call of convert writes into `cap` bytes, and the input it
// leaves unread.
std::string one_call(const tessel_test::parser_maker &make_parser,
                     const tessel_test::conv_maker &make_conv, const bytes &in, size_t cap) {
  ef_parser *p = make_parser();
  ef_conv *c = make_conv();
  p->set_input(p, in.data(), in.size());
  bytes out(cap + 1);
  out.resize(c->convert(c, out.data(), cap, p));
  std::string r = hex(out) + " | unread " + std::to_string(p->remaining);
  p->destroy(p);
  c->destroy(c);
  return r;
}

// Converts `in` in two chunks cut at `cut`, carrying what the parser left
// of the first into the second as a caller must.
bytes convert_split(ef_parser *(*make_parser)(), ef_conv *(*make)(void), const bytes &in,
                    size_t cut) {
  ef_parser *p = make_parser();
  ef_conv *c = with_hook(make());
  bytes out(in.size() * 8 + 64);
  size_t filled = 0;
  p->set_input(p, in.data(), cut);
  filled += c->convert(c, out.data(), out.size(), p);
  bytes rest(p->cur, p->cur + p->remaining);
  rest.insert(rest.end(), in.begin() + cut, in.end());
  p->set_input(p, rest.data(), rest.size());
  filled += c->convert(c, out.data() + filled, out.size() - filled, p);
  out.resize(filled);
  p->destroy(p);
  c->destroy(c);
  return out;
}

TEST(EncodeFast, EveryBmpCodePointAsTheGeneralPath) {
  // Each code point on a line of its own, and all of them in one run (so
  // that the stateful converters write runs of one set from their memo).
  bytes run;
  for (uint32_t c = 0; c < 0x10000; c++) ombu::utf8_append(run, c);
  const bytes inputs[] = {whole_bmp(), run};
  for (const bytes &in : inputs) {
    const bool lines = &in == &inputs[0];
    for (const kind &k : kinds) {
      for (bool hook : {true, false}) {
        hook_on = hook;
        SCOPED_TRACE(std::string(k.name) + (hook ? " with hook" : " without hook") +
                     (lines ? "" : ", one run"));
        auto make = [&] { return with_hook(k.make()); };
        bytes fused = tessel_test::convert_all(fused_parser, make, in, in.size() * 4);
        bytes general = tessel_test::convert_all(general_parser, make, in, in.size() * 4);
        ASSERT_GT(fused.size(), lines ? 0x10000u : 0x80u);
        if (fused != general) {
          size_t i = 0;
          while (i < fused.size() && i < general.size() && fused[i] == general[i]) i++;
          if (lines) {
            size_t line = std::count(general.begin(), general.begin() + i, '\n');
            ADD_FAILURE() << "first difference at U+" << std::hex << line;
          } else {
            ADD_FAILURE() << "first difference at output byte " << i;
          }
        }
      }
    }
  }
  hook_on = true;
}

TEST(EncodeFast, EveryBmpCodePointFromUcs4AsTheGeneralPath) {
  bytes in;
  for (uint32_t c = 0; c < 0x10000; c++) {
    tessel_test::append_ucs4(in, c);
    tessel_test::append_ucs4(in, '\n');
  }
  for (const kind &k : kinds) {
    for (bool hook : {true, false}) {
      hook_on = hook;
      SCOPED_TRACE(std::string(k.name) + (hook ? " with hook" : " without hook"));
      bytes fused = convert_ucs4_all(fused_ucs4_parser, k.make, in);
      bytes general = convert_ucs4_all(general_ucs4_parser, k.make, in);
      // (Without the hook, converters that take no UCS-4 ASCII write little.)
      ASSERT_GT(fused.size(), hook ? 0x10000u : 0u);
      if (fused != general) {
        size_t i = 0;
        while (i < fused.size() && i < general.size() && fused[i] == general[i]) i++;
        size_t line = std::count(general.begin(), general.begin() + i, '\n');
        ADD_FAILURE() << "first difference at U+" << std::hex << line;
      }
    }
  }
  hook_on = true;
}

TEST(EncodeFast, MixedTextEveryCapacityAndSplit) {
  struct source {
    const char *name;
    bytes in;
    ef_parser *(*fused)();
    ef_parser *(*general)();
  };
  const source sources[] = {{"UTF-8", mixed_text(), fused_parser, general_parser},
                            {"UCS-4", mixed_ucs4(), fused_ucs4_parser, general_ucs4_parser}};
  for (const source &s : sources) {
    for (bool hook : {true, false}) {
      hook_on = hook;
      for (const kind &k : kinds) {
        SCOPED_TRACE(std::string(s.name) + " to " + k.name +
                     (hook ? " with hook" : " without hook"));
        auto make = [&] { return with_hook(k.make()); };
        bytes general = tessel_test::convert_all(s.general, make, s.in, s.in.size() * 8);
        bytes fused = tessel_test::convert_all(s.fused, make, s.in, s.in.size() * 8);
        EXPECT_EQ(hex(fused), hex(general));
        tessel_test::expect_capacity_invariant(s.fused, make, s.in, k.max_out);
        for (size_t cut = 0; cut <= s.in.size(); cut++) {
          EXPECT_EQ(hex(convert_split(s.fused, k.make, s.in, cut)), hex(general))
              << "cut at " << cut;
        }
      }
    }
  }
  hook_on = true;
}

// One call into a buffer of each capacity (0 included) writes the same
// bytes and leaves the same bytes unread on both paths: a character that
// does not fit, or that the hook has no room for, stays in the input.
TEST(EncodeFast, OneCallStopsAtTheSamePlace) {
  struct source {
    bytes in;
    ef_parser *(*fused)();
    ef_parser *(*general)();
  };
  const source sources[] = {{mixed_text(), fused_parser, general_parser},
                            {mixed_ucs4(), fused_ucs4_parser, general_ucs4_parser}};
  for (const source &s : sources) {
    for (bool hook : {true, false}) {
      hook_on = hook;
      for (const kind &k : kinds) {
        SCOPED_TRACE(std::string(k.name) + (hook ? " with hook" : " without hook"));
        auto make = [&] { return with_hook(k.make()); };
        const size_t whole =
            tessel_test::convert_all(s.general, make, s.in, s.in.size() * 8).size();
        for (size_t cap = 0; cap <= whole + 1; cap++) {
          ASSERT_EQ(one_call(s.fused, make, s.in, cap), one_call(s.general, make, s.in, cap))
              << "capacity " << cap;
        }
      }
    }
  }
  hook_on = true;
}

// Random byte strings made of UTF-8 pieces, well formed or not (leads
// without trails, stray trails, overlong and five-byte forms, cut
// characters), into small buffers: both paths write the same bytes.
TEST(EncodeFast, RandomUtf8PiecesIntoSmallBuffers) {
  const unsigned char pieces[][4] = {{1, 'a'},
                                     {1, ' '},
                                     {2, 0xD0, 0xB0},
                                     {2, 0xC3, 0xA9},
                                     {3, 0xE4, 0xB8, 0xAD},
                                     {3, 0xE3, 0x81, 0x82},
                                     {3, 0xEA, 0xB0, 0x80},
                                     {2, 0xC0, 0x80},
                                     {1, 0x80},
                                     {1, 0xBF},
                                     {1, 0xE4},
                                     {2, 0xE4, 0xB8},
                                     {1, 0xF0},
                                     {3, 0xF0, 0x9F, 0x98},
                                     {1, 0xFE},
                                     {2, 0xD0, 0x41},
                                     {3, 0xED, 0xA0, 0x80},
                                     {1, 0xF8},
                                     {3, 0xEF, 0xBF, 0xBD},
                                     {2, 0xC2, 0xA0}};
  const size_t npieces = sizeof(pieces) / sizeof(pieces[0]);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 60; round++) {
    bytes in;
    size_t count = 1 + next() % 24;
    for (size_t i = 0; i < count; i++) {
      const unsigned char *piece = pieces[next() % npieces];
      in.insert(in.end(), piece + 1, piece + 1 + piece[0]);
    }
    for (const kind &k : kinds) {
      auto make = [&] { return with_hook(k.make()); };
      for (size_t cap = 1; cap <= 8; cap++) {
        ASSERT_EQ(hex(tessel_test::convert_all(fused_parser, make, in, cap)),
                  hex(tessel_test::convert_all(general_parser, make, in, cap)))
            << k.name << ", capacity " << cap << ", input " << hex(in);
      }
    }
  }
}

// The UTF-16 and UTF-32 parsers, as made and behind a trampoline.
struct utf_source {
  const char *name;
  ef_parser *(*make)(void);
  unsigned unit;  // 2 or 4
  bool big_endian;
};
const utf_source utf_sources[] = {{"UTF-16", ef_utf16_parser_new, 2, true},
                                  {"UTF-16LE", ef_utf16le_parser_new, 2, false},
                                  {"UTF-32", ef_utf32_parser_new, 4, true},
                                  {"UTF-32LE", ef_utf32le_parser_new, 4, false}};
const utf_source *current_utf;
ef_parser *fused_utf_parser() { return current_utf->make(); }
ef_parser *general_utf_parser() { return tessel_test::general_path(current_utf->make()); }

// Code points in the source's form (pairs for UTF-16 above the BMP).
void put_utf(bytes &b, uint32_t c, const utf_source &s, bool big_endian) {
  if (s.unit == 2) {
    tessel_test::append_utf16(b, c, big_endian);
  } else {
    tessel_test::append_utf32(b, c, big_endian);
  }
}

TEST(EncodeFast, Utf16AndUtf32AsTheGeneralPath) {
  for (const utf_source &src : utf_sources) {
    current_utf = &src;
    // Every BMP code point but the surrogates, each with a newline.
    bytes whole;
    for (uint32_t c = 0; c < 0x10000; c++) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      put_utf(whole, c, src, src.big_endian);
      put_utf(whole, '\n', src, src.big_endian);
    }
    // A short text: ASCII, mapped and unmappable characters, one outside
    // the BMP, a byte-order mark switching the order midway, a lone
    // surrogate, and an incomplete tail.
    bytes mixed;
    bool be = src.big_endian;
    for (uint32_t c : {0x41u, 0x20u, 0xE9u, 0x430u, 0x4E2Du, 0x3042u, 0xAC00u, 0x2014u, 0x1F600u})
      put_utf(mixed, c, src, be);
    be = !be;
    put_utf(mixed, 0xFEFF, src, be);
    for (uint32_t c : {0x44Fu, 0x61u, 0x9F8Du, 0xDC00u, 0x62u, 0xFF76u}) put_utf(mixed, c, src, be);
    mixed.push_back(0x41);
    for (bool hook : {true, false}) {
      hook_on = hook;
      for (const kind &k : kinds) {
        SCOPED_TRACE(std::string(src.name) + " to " + k.name +
                     (hook ? " with hook" : " without hook"));
        auto make = [&] { return with_hook(k.make()); };
        ASSERT_EQ(tessel_test::convert_all(fused_utf_parser, make, whole, whole.size() * 2),
                  tessel_test::convert_all(general_utf_parser, make, whole, whole.size() * 2));
        bytes general = tessel_test::convert_all(general_utf_parser, make, mixed, mixed.size() * 8);
        EXPECT_EQ(hex(tessel_test::convert_all(fused_utf_parser, make, mixed, mixed.size() * 8)),
                  hex(general));
        tessel_test::expect_capacity_invariant(fused_utf_parser, make, mixed, k.max_out);
        for (size_t cap = 0; cap <= general.size() + 1; cap++) {
          ASSERT_EQ(one_call(fused_utf_parser, make, mixed, cap),
                    one_call(general_utf_parser, make, mixed, cap))
              << "capacity " << cap;
        }
      }
    }
  }
  hook_on = true;
}

// The JIS X 0213 converters write a base letter followed by its mark as one
// code (か U+309A is A4 F7 in EUC-JISX0213), so they look at the character
// after every base letter: from UTF-8, UCS-4, UTF-16 and UTF-32 the fused
// paths write what the general one writes, at every output capacity and
// every split of the input (a split right after a base letter leaves the
// base and its mark written apart, on both paths). Whole, the bytes are
// those glibc's iconv -c writes for the same text.
TEST(EncodeFast, JisX0213PairsAsTheGeneralPath) {
  // A pair, a base before a base, a mark after a pair, a tone letter that
  // is both a mark and a base, a mark the set holds alone after a pair, a
  // base before a character outside the BMP, a base before a line end and
  // at the end.
  const uint32_t text[] = {0x304B,  0x309A, 'a',    0x304B, 0x304B, 0x309A, 0x309A, 0x2E9, 0x2E5,
                           0x2E9,   0xE6,   0x300,  0x31F7, 0x309A, 0x254,  0x301,  0x300, 0x304B,
                           0x1F600, 0x309A, 0x30C8, '\n',   0x30C8, 0x309A, 0x304B};
  struct pair_kind {
    kind k;
    const char *iconv;  // null: the peer writes JIS X 0208 under its own designation
  };
  const pair_kind pair_kinds[] = {
      {{"eucjisx0213", ef_eucjisx0213_conv_new},
       "A4 F7 61 A4 AB A4 F7 AB E5 AB E4 AB C4 A6 F8 AB C9 AB DC A4 AB A5 C8 0A A5 FE A4 AB"},
      {{"sjisx0213", ef_sjisx0213_conv_new},
       "82 F5 61 82 A9 82 F5 86 85 86 84 86 63 83 F6 86 68 86 7B 82 A9 83 67 0A 83 9E 82 A9"},
      {{"iso2022jp3", ef_iso2022jp3_conv_new, 8}, nullptr}};
  bytes utf8, ucs4;
  for (uint32_t c : text) {
    ombu::utf8_append(utf8, c);
    tessel_test::append_ucs4(ucs4, c);
  }
  hook_on = false;  // iconv -c drops the lone U+309A and U+1F600
  for (const pair_kind &pk : pair_kinds) {
    const kind &k = pk.k;
    auto make = [&] { return with_hook(k.make()); };
    struct source {
      const char *name;
      const bytes *in;
      ef_parser *(*fused)();
      ef_parser *(*general)();
    };
    const source sources[] = {{"UTF-8", &utf8, fused_parser, general_parser},
                              {"UCS-4", &ucs4, fused_ucs4_parser, general_ucs4_parser}};
    bytes whole;
    for (const source &s : sources) {
      SCOPED_TRACE(std::string(s.name) + " to " + k.name);
      bytes general = tessel_test::convert_all(s.general, make, *s.in, s.in->size() * 8);
      EXPECT_EQ(hex(tessel_test::convert_all(s.fused, make, *s.in, s.in->size() * 8)),
                hex(general));
      if (pk.iconv) {
        EXPECT_EQ(hex(general), hex(tessel_test::from_hex(pk.iconv)));
      }
      if (whole.empty()) whole = general;
      EXPECT_EQ(hex(general), hex(whole));
      tessel_test::expect_capacity_invariant(s.fused, make, *s.in, k.max_out);
      for (size_t cut = 0; cut <= s.in->size(); cut++) {
        EXPECT_EQ(hex(convert_split(s.fused, k.make, *s.in, cut)),
                  hex(convert_split(s.general, k.make, *s.in, cut)))
            << "cut at " << cut;
      }
    }
    for (const utf_source &src : utf_sources) {
      SCOPED_TRACE(std::string(src.name) + " to " + k.name);
      current_utf = &src;
      bytes in;
      for (uint32_t c : text) put_utf(in, c, src, src.big_endian);
      EXPECT_EQ(hex(tessel_test::convert_all(fused_utf_parser, make, in, in.size() * 8)),
                hex(whole));
      EXPECT_EQ(hex(tessel_test::convert_all(general_utf_parser, make, in, in.size() * 8)),
                hex(whole));
      tessel_test::expect_capacity_invariant(fused_utf_parser, make, in, k.max_out);
    }
  }
  hook_on = true;
}

// From UTF-8, the fused path reads the character after a base letter to
// see whether it is the letter's mark. Something the UTF-8 parser does not
// read as that mark (an overlong form of it, a cut or broken one) is no
// mark: both paths write the same, at every capacity and split.
TEST(EncodeFast, JisX0213BaseBeforeAMalformedMark) {
  const bytes pieces[] = {
      {0xC3, 0xA6, 0xE0, 0x8C, 0x80},              // U+00E6, then U+0300 in three bytes
      {0xC9, 0x94, 0xE0, 0x8C, 0x81},              // U+0254, then U+0301 in three bytes
      {0xCB, 0xA9, 0xE0, 0x8B, 0xA5},              // U+02E9, then U+02E5 in three bytes
      {0xE3, 0x81, 0x8B, 0xF0, 0x83, 0x82, 0x9A},  // U+304B, then U+309A in four
      {0xE3, 0x81, 0x8B, 0xC1, 0x80},              // U+304B, then an overlong lead
      {0xE3, 0x81, 0x8B, 0xE3, 0x82, 0x41},        // U+304B, then a broken U+309A
      {0xC3, 0xA6, 0xCC, 0x41},                    // U+00E6, then a broken U+0300
  };
  bytes tail;
  ombu::utf8_append(tail, 'z');
  ombu::utf8_append(tail, 0x304B);
  ombu::utf8_append(tail, 0x309A);
  const kind pair_kinds[] = {{"eucjisx0213", ef_eucjisx0213_conv_new},
                             {"sjisx0213", ef_sjisx0213_conv_new}};
  for (bool hook : {true, false}) {
    hook_on = hook;
    for (const kind &k : pair_kinds) {
      auto make = [&] { return with_hook(k.make()); };
      for (const bytes &piece : pieces) {
        bytes in = piece;
        in.insert(in.end(), tail.begin(), tail.end());
        SCOPED_TRACE(std::string(k.name) + (hook ? " with hook, " : " without hook, ") + hex(in));
        bytes general = tessel_test::convert_all(general_parser, make, in, in.size() * 8);
        ASSERT_EQ(hex(tessel_test::convert_all(fused_parser, make, in, in.size() * 8)),
                  hex(general));
        tessel_test::expect_capacity_invariant(fused_parser, make, in, k.max_out);
        for (size_t cut = 0; cut <= in.size(); cut++) {
          EXPECT_EQ(hex(convert_split(fused_parser, k.make, in, cut)),
                    hex(convert_split(general_parser, k.make, in, cut)))
              << "cut at " << cut;
        }
      }
    }
  }
  hook_on = true;
}

// A converter whose state a caller changed takes the general path, which
// reads that state: an ISO 8859-1 converter with ISO 8859-5 in G1 writes
// Cyrillic.
TEST(EncodeFast, ChangedStateIsHonoured) {
  ef_conv *c = ef_iso8859_1_conv_new();
  reinterpret_cast<ef_iso2022_conv *>(c)->g1 = ISO8859_5_R;
  bytes in;
  ombu::utf8_append(in, 0x430);
  ombu::utf8_append(in, 'a');
  ef_parser *p = fused_parser();
  p->set_input(p, in.data(), in.size());
  unsigned char out[8];
  size_t n = c->convert(c, out, sizeof(out), p);
  EXPECT_EQ(hex(out, n), "D0 61");
  p->destroy(p);
  c->destroy(c);
}

// The table's charsets in its search order.
const int table_order[] = {ISO8859_1_R,
                           ISO8859_2_R,
                           ISO8859_3_R,
                           ISO8859_4_R,
                           ISO8859_5_R,
                           ISO8859_6_R,
                           ISO8859_7_R,
                           ISO8859_8_R,
                           ISO8859_9_R,
                           ISO8859_10_R,
                           TIS620_2533,
                           ISO8859_13_R,
                           ISO8859_14_R,
                           ISO8859_15_R,
                           ISO8859_16_R,
                           TCVN5712_3_1993,
                           VISCII,
                           KOI8_R,
                           KOI8_U,
                           ISCII_ASSAMESE,
                           ISCII_BENGALI,
                           ISCII_GUJARATI,
                           ISCII_HINDI,
                           ISCII_KANNADA,
                           ISCII_MALAYALAM,
                           ISCII_ORIYA,
                           ISCII_PUNJABI,
                           ISCII_TAMIL,
                           ISCII_TELUGU,
                           KOI8_T,
                           GEORGIAN_PS,
                           CP1250,
                           CP1251,
                           CP1252,
                           CP1253,
                           CP1254,
                           CP1255,
                           CP1256,
                           CP1257,
                           CP1258,
                           CP874,
                           JISX0201_ROMAN,
                           JISX0201_KATA,
                           JISX0208_1983,
                           JISX0212_1990,
                           JISX0213_2000_1,
                           JISX0213_2000_2,
                           JISX0208_NEC_EXT,
                           JISX0208_NECIBM_EXT,
                           SJIS_IBM_EXT,
                           GB2312_80,
                           GBK,
                           CNS11643_1992_1,
                           CNS11643_1992_2,
                           CNS11643_1992_3,
                           BIG5,
                           HKSCS,
                           KSC5601_1987,
                           UHC,
                           JOHAB,
                           CNS11643_1992_4,
                           CNS11643_1992_5,
                           CNS11643_1992_6,
                           CNS11643_1992_7};
static_assert(sizeof(table_order) / sizeof(table_order[0]) == 64, "64 entries");

// The first set in table order holding the code point; cs -1 for none.
ef_char first_holding(uint32_t u, bool iso2022_only) {
  ef_char r{};
  r.cs = -1;
  for (int cs : table_order) {
    if (iso2022_only && (cs & 0xFF) > 0x9F) continue;
    if (ef_map_ucs4_to_cs(&r, u, static_cast<ef_charset>(cs))) return r;
  }
  r.cs = -1;
  return r;
}

std::string answer(int ok, const ef_char &c) {
  return ok ? tessel_test::describe(c) : std::string("none");
}

// The answers of ef_map_ucs4_to and ef_map_ucs4_to_iso2022cs are the first
// set in table order, whatever was mapped before.
TEST(Ucs4Answers, IndependentOfHistory) {
  // U+00E9 after a letter only ISO 8859-2 holds stays ISO 8859-1.
  ef_char c;
  ASSERT_TRUE(ef_map_ucs4_to(&c, 0x148));
  EXPECT_EQ(c.cs, ISO8859_2_R);
  ASSERT_TRUE(ef_map_ucs4_to(&c, 0xE9));
  EXPECT_EQ(c.cs, ISO8859_1_R);
  ASSERT_TRUE(ef_map_ucs4_to_iso2022cs(&c, 0x148));
  ASSERT_TRUE(ef_map_ucs4_to_iso2022cs(&c, 0xE9));
  EXPECT_EQ(c.cs, ISO8859_1_R);

  // A sample of the BMP and beyond, visited in an order that jumps between
  // scripts, each asked twice.
  std::vector<uint32_t> points;
  for (uint32_t u = 0x80; u < 0x10000; u += 37) points.push_back(u);
  for (uint32_t u : {0x3000u, 0x4E00u, 0xAC00u, 0x2116u, 0xFF61u, 0x20000u, 0x110000u})
    points.push_back(u);
  for (size_t i = 0; i < points.size(); i++)
    std::swap(points[i], points[(i * 7919) % points.size()]);
  for (int round = 0; round < 2; round++) {
    for (uint32_t u : points) {
      for (bool iso : {false, true}) {
        ef_char want = first_holding(u, iso);
        ef_char got;
        int ok = iso ? ef_map_ucs4_to_iso2022cs(&got, u) : ef_map_ucs4_to(&got, u);
        ASSERT_EQ(answer(ok, got), answer(want.cs >= 0, want))
            << "U+" << std::hex << u << (iso ? " iso2022" : "");
      }
    }
  }
}

}  // namespace
