// The UTF converters read the legacy parsers' common characters straight
// from the buffer. Here every such parser is converted twice: as it is
// (fused path) and behind a next_char the converters do not recognise
// (general path, one character at a time); the output bytes, the hook
// calls and the bytes left unconsumed must be the same for varied and
// malformed input, at every output capacity and every split of the input.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_xct_parser.h>

#include "test_util.h"

namespace {

using tessel_test::bytes;

// The parser as made (fused path) and behind a parser the converters do
// not recognise (general path).
ef_parser *(*current_make)(void);
ef_parser *make_fused() { return current_make(); }
ef_parser *make_general() { return tessel_test::general_path(current_make()); }

struct target {
  const char *name;
  ef_conv *(*make)(void);
};
const target targets[] = {{"UTF-8", ef_utf8_conv_new},
                          {"UTF-16LE", ef_utf16le_conv_new},
                          {"UTF-16", ef_utf16_conv_new},
                          {"UTF-32", ef_utf32_conv_new}};

struct source {
  const char *name;
  ef_parser *(*make)(void);
};
const source sources[] = {
    {"EUC-JP", ef_eucjp_parser_new},
    {"EUC-JISX0213", ef_eucjisx0213_parser_new},
    {"EUC-KR", ef_euckr_parser_new},
    {"EUC-CN", ef_euccn_parser_new},
    {"EUC-TW", ef_euctw_parser_new},
    {"ISO-2022-JP", ef_iso2022jp_7_parser_new},
    {"ISO-2022-JP-8", ef_iso2022jp_8_parser_new},
    {"ISO-2022-JP-2", ef_iso2022jp2_parser_new},
    {"ISO-2022-KR", ef_iso2022kr_parser_new},
    {"ISO-2022", ef_iso2022_parser_new},
    {"COMPOUND_TEXT", ef_xct_parser_new},
    {"ISO-8859-1", ef_iso8859_1_parser_new},
    {"ISO-8859-7", ef_iso8859_7_parser_new},
    {"TIS-620", ef_tis620_2533_parser_new},
    {"GBK", ef_gbk_parser_new},
    {"GB18030", ef_gb18030_2000_parser_new},
    {"UHC", ef_uhc_parser_new},
    {"BIG5", ef_big5_parser_new},
    {"BIG5-HKSCS", ef_big5hkscs_parser_new},
    {"SHIFT_JIS", ef_sjis_parser_new},
    {"SHIFT_JISX0213", ef_sjisx0213_parser_new},
    {"JOHAB", ef_johab_parser_new},
    {"KOI8-R", ef_koi8_r_parser_new},
    {"CP1251", ef_cp1251_parser_new},
    {"CP874", ef_cp874_parser_new},
    {"VISCII", ef_viscii_parser_new},
    {"ISCII-DEV", ef_iscii_hindi_parser_new},
    {"ISO-8859-1 plain", ef_iso8859_1_plain_parser_new},
    {"ISO-8859-5 plain", ef_iso8859_5_plain_parser_new},
};

// Output, hook marks included, and the unconsumed tail.
struct result {
  bytes out;
  bytes tail;
};

// Converts `in` cut at `cut` (the tail of the first chunk carried into the
// second) with `cap` bytes of output per call.
result convert(ef_parser *(*make_parser)(), ef_conv *(*make_conv)(), const bytes &in, size_t cut,
               size_t cap) {
  ef_parser *p = make_parser();
  ef_conv *c = make_conv();
  c->illegal_char = tessel_test::show_char_hook;
  result r;
  bytes buf(cap);
  bytes carry;
  for (int part = 0; part < 2; part++) {
    bytes chunk = carry;
    if (part == 0) {
      chunk.insert(chunk.end(), in.begin(), in.begin() + cut);
    } else {
      chunk.insert(chunk.end(), in.begin() + cut, in.end());
    }
    p->set_input(p, chunk.data(), chunk.size());
    size_t n;
    while ((n = c->convert(c, buf.data(), cap, p)) > 0)
      r.out.insert(r.out.end(), buf.begin(), buf.begin() + n);
    carry.assign(p->cur, p->cur + p->remaining);
  }
  r.tail = carry;
  p->destroy(p);
  c->destroy(c);
  return r;
}

// A deterministic mixture of text, control functions and broken bytes.
bytes mixture(unsigned seed, size_t pieces) {
  static const char *const controls[] = {
      "\x1b$B", "\x1b(B", "\x1b(J", "\x1b(I", "\x1b$)C", "\x1b$A", "\x1b-A",  "\x1b$(D", "\x0e",
      "\x0f",   "\x1bN",  "\x8e",   "\x8f",   "\x1b",    "\r\n",   "\x1b$)A", "\x1b%G"};
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  bytes b;
  for (size_t i = 0; i < pieces; i++) {
    uint32_t r = next();
    switch (r % 8) {
      case 0:
      case 1: {
        const char *word = " text of ASCII, 0123456789";
        size_t len = 1 + (r >> 8) % 20;
        b.insert(b.end(), word, word + len);
        break;
      }
      case 2:
      case 3:  // two GR bytes
        b.push_back(0xA1 + (r >> 8) % 94);
        b.push_back(0xA1 + (r >> 16) % 94);
        break;
      case 4:  // a lead byte and any trail
        b.push_back(0x80 + (r >> 8) % 128);
        b.push_back((r >> 16) & 0xFF);
        break;
      case 5: {
        const char *c = controls[(r >> 8) % (sizeof(controls) / sizeof(controls[0]))];
        b.insert(b.end(), c, c + strlen(c));
        break;
      }
      case 6:  // two GL bytes (kanji after ESC $ B)
        b.push_back(0x21 + (r >> 8) % 94);
        b.push_back(0x21 + (r >> 16) % 94);
        break;
      default:  // any byte
        b.push_back((r >> 8) & 0xFF);
        break;
    }
  }
  return b;
}

// Where two outputs part, with some bytes of context.
std::string first_difference(const bytes &a, const bytes &b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  if (i == a.size() && i == b.size()) return "";
  size_t from = i > 8 ? i - 8 : 0;
  auto part = [&](const bytes &x) {
    size_t to = std::min(x.size(), i + 12);
    return from < to ? tessel_test::hex(x.data() + from, to - from) : std::string();
  };
  return "at byte " + std::to_string(i) + ": " + part(a) + " vs " + part(b);
}

std::string show(const result &r) {
  return tessel_test::hex(r.out) + " | tail " + tessel_test::hex(r.tail);
}

class Fused : public ::testing::TestWithParam<source> {};

// Every lead and trail byte pair, and a long mixture, in one buffer.
TEST_P(Fused, WholeBuffersMatchTheGeneralPath) {
  current_make = GetParam().make;
  bytes pairs;
  for (unsigned lead = 0x80; lead <= 0xFF; lead++) {
    for (unsigned trail = 0; trail <= 0xFF; trail++) {
      pairs.push_back(static_cast<unsigned char>(lead));
      pairs.push_back(static_cast<unsigned char>(trail));
      pairs.push_back(' ');  // resynchronises after a skipped byte
    }
  }
  // Four-byte shapes (lead, digit, 0x81..0xFE, digit): GB 18030 codes in
  // and outside its ranges, and digits after a lead for the others.
  bytes fours;
  for (unsigned lead : {0x81u, 0x82u, 0x84u, 0x85u, 0x90u, 0x95u, 0xE3u, 0xE4u, 0xFEu}) {
    for (unsigned d1 = 0x30; d1 <= 0x39; d1++) {
      for (unsigned t = 0x81; t <= 0xFE; t += 5) {
        for (unsigned d2 = 0x30; d2 <= 0x39; d2 += 3) {
          for (unsigned b : {lead, d1, t, d2}) fours.push_back(static_cast<unsigned char>(b));
        }
      }
    }
  }
  const bytes inputs[] = {pairs, mixture(1, 20000), fours};
  for (const target &t : targets) {
    for (const bytes &in : inputs) {
      result fused = convert(make_fused, t.make, in, in.size(), 4096);
      result general = convert(make_general, t.make, in, in.size(), 4096);
      EXPECT_EQ(first_difference(fused.out, general.out), "") << t.name;
      EXPECT_EQ(fused.tail, general.tail) << t.name;
    }
  }
}

TEST_P(Fused, EveryCapacityAndSplitMatchesTheGeneralPath) {
  current_make = GetParam().make;
  for (unsigned seed = 2; seed < 4; seed++) {
    bytes in = mixture(seed, 50);
    for (const target &t : {targets[0], targets[1]}) {  // the other two write as UTF-16LE does
      result ref = convert(make_general, t.make, in, in.size(), 1 << 16);
      for (size_t cap = 1; cap <= ref.out.size() + 1; cap++) {
        result f = convert(make_fused, t.make, in, in.size(), cap);
        result g = convert(make_general, t.make, in, in.size(), cap);
        ASSERT_EQ(show(f), show(g))
            << t.name << " capacity " << cap << " input " << tessel_test::hex(in);
      }
      for (size_t cut = 0; cut <= in.size(); cut++) {
        result f = convert(make_fused, t.make, in, cut, 64);
        ASSERT_EQ(show(f), show(ref))
            << t.name << " split at " << cut << " input " << tessel_test::hex(in);
      }
    }
  }
}

// The JIS X 0213 codes of a base letter and a combining mark are delivered
// as two characters (the base with the code's last byte left unread, then
// the mark): the fused paths stop before such a code and never start on
// the owed mark. The codes in EUC form, Shift_JIS form and in G0 after
// ESC $ ( O, beside codes of one character, at every capacity and split.
TEST_P(Fused, JisX0213PairCodesMatchTheGeneralPath) {
  current_make = GetParam().make;
  const bytes in = tessel_test::to_bytes(
      "A\xa4\xf7\xa4\xab\xa4\xf7\xab\xe5\xab\xe4\xa6\xf8 \xa9\xdc\xab\xc4\xa4\xf7"
      "\x82\xf5\x82\xa9\x86\x85\x83\xf6\x86\x63 \x82\xf5"
      "\x1b$(O$w$+$w+e+d\x1b(B $w\xa4\xf7");
  for (const target &t : {targets[0], targets[1]}) {
    result ref = convert(make_general, t.make, in, in.size(), 1 << 16);
    for (size_t cap = 1; cap <= ref.out.size() + 1; cap++) {
      ASSERT_EQ(show(convert(make_fused, t.make, in, in.size(), cap)),
                show(convert(make_general, t.make, in, in.size(), cap)))
          << t.name << " capacity " << cap;
    }
    for (size_t cut = 0; cut <= in.size(); cut++) {
      ASSERT_EQ(show(convert(make_fused, t.make, in, cut, 64)), show(ref))
          << t.name << " split at " << cut;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Legacy, Fused, ::testing::ValuesIn(sources), [](const auto &info) {
  std::string n = info.param.name;
  for (char &ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
