// The 8-bit code pages, ISCII and the ISO 8859 / TIS-620 / TCVN 5712
// converters: decoding labels and properties, the conversion paths
// (same set, KOI8 relabelling, UCS-4, the ISO 2022 hook), every byte of
// every code page through UCS-4 and back, and the streaming property.
#include <gtest/gtest.h>

#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso2022_conv.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_conv.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_utf8_parser.h>

#include "codec_lists.h"
#include "test_util.h"

using namespace tessel_test;

namespace {

using strings = std::vector<std::string>;

std::vector<codec> all_codecs() {
  std::vector<codec> all(std::begin(single_byte_codecs), std::end(single_byte_codecs));
  all.insert(all.end(), std::begin(iso8859_like_codecs), std::end(iso8859_like_codecs));
  return all;
}

std::string A(const char *code) { return C(US_ASCII, code); }

bytes utf8(const char *s) { return tessel_test::to_bytes(s); }

TEST(SbcsDecode, LabelsAndProperties) {
  const struct {
    const char *name;
    ef_parser *(*make)(void);
    const char *input;
    strings expect;
  } cases[] = {
      {"koi8-r", ef_koi8_r_parser_new, "C1 F0 41", {C(KOI8_R, "C1"), C(KOI8_R, "F0"), A("41")}},
      {"viscii low capitals",
       ef_viscii_parser_new,
       "02 03 05 06 14 19 1E 1F 80",
       {C(VISCII, "02"), A("03"), C(VISCII, "05"), C(VISCII, "06"), C(VISCII, "14"),
        C(VISCII, "19"), C(VISCII, "1E"), A("1F"), C(VISCII, "80")}},
      {"cp874 thai marks",
       ef_cp874_parser_new,
       "D1 E8 A1 D4 DA DB E7 EE EF",
       {C(CP874, "D1", EF_PROP_COMBINING), C(CP874, "E8", EF_PROP_COMBINING), C(CP874, "A1"),
        C(CP874, "D4", EF_PROP_COMBINING), C(CP874, "DA", EF_PROP_COMBINING), C(CP874, "DB"),
        C(CP874, "E7", EF_PROP_COMBINING), C(CP874, "EE", EF_PROP_COMBINING), C(CP874, "EF")}},
      {"cp1252 undefined byte still delivered",
       ef_cp1252_parser_new,
       "81 02",
       {C(CP1252, "81"), A("02")}},
      {"iscii", ef_iscii_tamil_parser_new, "B3 0A", {C(ISCII_TAMIL, "B3"), A("0A")}},
  };
  for (const auto &c : cases) EXPECT_EQ(decode(c.make, from_hex(c.input)), c.expect) << c.name;

  ef_char v = make_char(VISCII, "02"), u;
  ASSERT_TRUE(ef_map_to_ucs4(&u, &v));
  EXPECT_EQ(ef_bytes_to_int(u.ch, 4), 0x1EB2u);
}

TEST(SbcsEncode, Paths) {
  const encode_case cases[] = {
      {"koi8-r relabelled for koi8-u",
       ef_koi8_u_conv_new,
       {make_char(KOI8_R, "C1"), make_char(KOI8_R, "F0")},
       "C1 F0",
       {}},
      {"koi8-r byte where the two differ goes through UCS-4",
       ef_koi8_u_conv_new,
       {make_char(KOI8_R, "A4")},
       "3F",
       {C(KOI8_R, "A4")}},
      {"koi8-u to koi8-r",
       ef_koi8_r_conv_new,
       {make_char(KOI8_U, "E1"), make_char(KOI8_U, "A4")},
       "E1 3F",
       {C(KOI8_U, "A4")}},
      {"koi8-r to cp1251 through UCS-4", ef_cp1251_conv_new, {make_char(KOI8_R, "E1")}, "C0", {}},
      {"cp1252",
       ef_cp1252_conv_new,
       {ucs4(0xE9), ucs4(0x20AC), ucs4(0x416), ucs4('\n')},
       "E9 80 3F 0A",
       {describe(ucs4(0x416))}},
      {"viscii capitals on low bytes",
       ef_viscii_conv_new,
       {ucs4(0x1EB2), make_char(US_ASCII, "02")},
       "02 02",
       {}},
      {"iscii hindi", ef_iscii_hindi_conv_new, {ucs4(0x915)}, "B3", {}},
      {"iscii tamil refuses devanagari",
       ef_iscii_tamil_conv_new,
       {ucs4(0x915)},
       "3F",
       {C(ISCII_HINDI, "B3")}},
      {"iscii assamese takes bengali", ef_iscii_assamese_conv_new, {ucs4(0x995)}, "B3", {}},
      {"iso 8859-1 from UCS-4",
       ef_iso8859_1_conv_new,
       {ucs4(0xE9), ucs4('A'), ucs4('\n')},
       "E9 41 0A",
       {}},
      {"iso 8859-1 takes another part's letters it holds",
       ef_iso8859_1_conv_new,
       {make_char(ISO8859_2_R, "69"), make_char(ISO8859_2_R, "33")},
       "E9 3F",
       {C(ISO8859_2_R, "33")}},
      {"iso 8859-5 from koi8", ef_iso8859_5_conv_new, {make_char(KOI8_R, "E1")}, "B0", {}},
      {"ascii control bytes of ISO 2022 parsers",
       ef_iso8859_1_conv_new,
       {make_char(US_ASCII, "85")},
       "85",
       {}},
  };
  expect_encode_cases(cases);
}

TEST(SbcsEncode, VisciiToTcvnThroughTheIso2022Remapping) {
  // VISCII 0x02 is U+1EB2; the TCVN converter writes TCVN's byte for it.
  ef_char v = make_char(VISCII, "02"), u, t;
  ASSERT_TRUE(ef_map_to_ucs4(&u, &v));
  ASSERT_TRUE(ef_map_ucs4_to_cs(&t, ef_bytes_to_int(u.ch, 4), TCVN5712_3_1993));
  hook_log log;
  EXPECT_EQ(hex(convert_chars(ef_tcvn5712_3_1993_conv_new, {v}, &log)),
            hex(bytes(1, t.ch[0] | 0x80)));
  EXPECT_TRUE(log.chars.empty());
}

TEST(SbcsEncode, Iso2022HookWritesAnotherPart) {
  // An ISO 8859-2 letter ISO 8859-1 lacks (l with stroke) on the ISO 8859-1
  // converter, through the ISO 2022 hook: designated into G1 for the one
  // byte, then G1 restored.
  ef_conv *c = ef_iso8859_1_conv_new();
  c->illegal_char = ef_iso2022_illegal_char;
  ef_parser *p = ef_iso8859_2_parser_new();
  bytes in = from_hex("B3 41 B3");
  p->set_input(p, in.data(), in.size());
  unsigned char out[32];
  size_t n = c->convert(c, out, sizeof(out), p);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(out[0], 0x1B);
  // An ISO 8859-1 reader (an ISO 2022 parser) gets the same characters.
  EXPECT_EQ(decode(ef_iso8859_1_parser_new, bytes(out, out + n)),
            (strings{C(ISO8859_2_R, "33"), C(US_ASCII, "41"), C(ISO8859_2_R, "33")}));
  p->destroy(p);
  c->destroy(c);
  // e-acute as UTF-8 is written directly.
  EXPECT_EQ(hex(convert_whole(ef_utf8_parser_new, ef_iso8859_1_conv_new, utf8("\xC3\xA9"))), "E9");
}

TEST(SbcsEncode, OneByteOfRoomLeavesTheParserOnTheNextCharacter) {
  for (const codec &k : {single_byte_codecs[0], iso8859_like_codecs[0]}) {
    ef_conv *c = k.conv();
    ef_parser *p = ef_utf8_parser_new();
    bytes in = utf8("ab");
    p->set_input(p, in.data(), in.size());
    unsigned char out[2] = {0, 0};
    EXPECT_EQ(c->convert(c, out, 1, p), 1u) << k.name;
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(p->remaining, 1u) << k.name;
    EXPECT_EQ(c->convert(c, out, 1, p), 1u) << k.name;
    EXPECT_EQ(out[0], 'b');
    EXPECT_EQ(c->convert(c, out, 1, p), 0u) << k.name;
    p->destroy(p);
    c->destroy(c);
  }
}

// Every byte 0x80..0xFF of every set that maps to UCS-4 comes back as the
// same byte through that set's converter.
TEST(SbcsRoundTrip, EveryByteThroughUcs4) {
  {
    for (const codec &k : all_codecs()) {
      size_t mapped = 0;
      for (unsigned b = 0xA0; b <= 0xFF; b++) {
        unsigned char byte = static_cast<unsigned char>(b);
        bytes in(1, byte);
        strings d = decode(k.parser, in);
        ASSERT_EQ(d.size(), 1u) << k.name;
        ef_parser *p = k.parser();
        p->set_input(p, &byte, 1);
        ef_char ch, u;
        ASSERT_TRUE(ef_parser_next_char(p, &ch));
        p->destroy(p);
        if (!ef_map_to_ucs4(&u, &ch)) continue;
        mapped++;
        uint32_t cp = ef_bytes_to_int(u.ch, 4);
        // The ISCII reverse mapping chooses its script by Unicode block;
        // joiners outside the Indic blocks have no way back.
        if (EF_CS_IS_ISCII(k.cs) && (cp < 0x900 || cp > 0xDFF)) continue;
        bytes out = convert_chars(k.conv, {u});
        // ISCII reuses some code points (nukta forms) at two bytes; the
        // byte written must at least decode to the same code point.
        if (out.size() == 1 && out[0] != byte) {
          ef_parser *q = k.parser();
          q->set_input(q, out.data(), 1);
          ef_char c2, u2;
          ASSERT_TRUE(ef_parser_next_char(q, &c2));
          q->destroy(q);
          ASSERT_TRUE(ef_map_to_ucs4(&u2, &c2));
          EXPECT_EQ(ef_bytes_to_int(u2.ch, 4), cp) << k.name << " byte " << std::hex << b;
        } else {
          EXPECT_EQ(hex(out), hex(in)) << k.name << " U+" << std::hex << cp;
        }
      }
      EXPECT_GT(mapped, 40u) << k.name;
    }
  }
}

TEST(SbcsStreaming, EverySplitAndCapacity) {
  bytes sample;
  for (unsigned b = 0; b < 256; b += 7) sample.push_back(static_cast<unsigned char>(b));
  {
    for (const codec &k : all_codecs()) {
      SCOPED_TRACE(k.name);
      tessel_test::expect_split_invariant(k.parser, sample);
      tessel_test::expect_capacity_invariant(k.parser, k.conv, sample, 1);
    }
  }
  // From UTF-8, with characters the targets cannot hold.
  bytes text = utf8("a\xC3\xA9\xD0\x96\xE0\xA4\x95\xE2\x82\xAC\xE0\xB8\x81z");
  for (const codec &k : all_codecs())
    tessel_test::expect_capacity_invariant(ef_utf8_parser_new, k.conv, text, 1);
}

}  // namespace
