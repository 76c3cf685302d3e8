// The UTF helper of libtessel, the tests, benchmarks and demos: what it
// accepts and what it rejects, what counts as cut short, and encoding back.
#include <gtest/gtest.h>

#include <ombu_internal/utf.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

struct decode_case {
  std::vector<unsigned char> in;
  size_t len;  // 0: rejected
  uint32_t code;
};

TEST(Utf8, DecodeAcceptsScalarValuesOnly) {
  const decode_case cases[] = {
      {{0x41}, 1, 0x41},
      {{0xC2, 0x80}, 2, 0x80},
      {{0xDF, 0xBF, 0x41}, 2, 0x7FF},
      {{0xE0, 0xA0, 0x80}, 3, 0x800},
      {{0xED, 0x9F, 0xBF}, 3, 0xD7FF},
      {{0xF0, 0x90, 0x80, 0x80}, 4, 0x10000},
      {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
      {{0x80}, 0, 0},                    // continuation byte as lead
      {{0xC0, 0x80}, 0, 0},              // overlong
      {{0xE0, 0x9F, 0xBF}, 0, 0},        // overlong
      {{0xF0, 0x8F, 0xBF, 0xBF}, 0, 0},  // overlong
      {{0xED, 0xA0, 0x80}, 0, 0},        // surrogate
      {{0xF4, 0x90, 0x80, 0x80}, 0, 0},  // above U+10FFFF
      {{0xF8, 0x88, 0x80, 0x80}, 0, 0},  // five-byte lead
      {{0xE3, 0x81}, 0, 0},              // too few bytes
      {{0xE3, 0x41, 0x81}, 0, 0},        // not a continuation byte
      {{}, 0, 0},
  };
  for (const auto &c : cases) {
    uint32_t code = 0xDEAD;
    size_t len = ombu::utf8_decode(c.in.data(), c.in.size(), &code);
    EXPECT_EQ(len, c.len) << testing::PrintToString(c.in);
    if (c.len) {
      EXPECT_EQ(code, c.code) << testing::PrintToString(c.in);
    }
  }
}

TEST(Utf8, EncodeRoundTripsAndLengthFollowsTheLead) {
  for (uint32_t code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
    std::string s;
    ombu::utf8_append(s, code);
    const auto *b = reinterpret_cast<const unsigned char *>(s.data());
    EXPECT_EQ(ombu::utf8_length(b[0]), s.size()) << code;
    uint32_t back = 0;
    EXPECT_EQ(ombu::utf8_decode(b, s.size(), &back), s.size()) << code;
    EXPECT_EQ(back, code);
  }
}

// A cut sequence that more input may complete is short (the parsers wait
// for more); one that nothing can complete is malformed at its lead (one
// byte dropped, the rest read again), so the byte after it is not lost at
// the end of the input.
TEST(Utf8, StepTellsShortFromMalformed) {
  const decode_case cases[] = {
      {{0xE3, 0x81}, 0, 0},  // short
      {{0xC0}, 0, 0},        // short: an overlong lead still announces two bytes
      {{0xF7, 0xBF, 0xBF}, 0, 0},
      {{0xE3, 0x41}, 0, 0},  // malformed: 0x41 cannot continue it
      {{0xE9, 0x0A}, 0, 0},
      {{0xF0, 0x9F, 0x0A}, 0, 0},
      {{0x80, 0x80}, 0, 0},
      {{0xF8, 0x88}, 0, 0},
      {{0xE3, 0x41, 0x81}, 0, 0},
  };
  const int expected[] = {ombu::utf_short, ombu::utf_short, ombu::utf_short, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    uint32_t code;
    EXPECT_EQ(ombu::utf8_step(cases[i].in.data(), cases[i].in.size(), &code), expected[i])
        << testing::PrintToString(cases[i].in);
  }
}

TEST(Utf8, EncodeWritesTheLongFormsAboveU1FFFFF) {
  const struct {
    uint32_t code;
    std::vector<unsigned char> out;
  } cases[] = {
      {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
      {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
      {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
  };
  for (const auto &c : cases) {
    std::vector<unsigned char> s;
    ombu::utf8_append(s, c.code);
    EXPECT_EQ(s, c.out) << c.code;
    EXPECT_EQ(ombu::utf8_encoded_length(c.code), c.out.size()) << c.code;
  }
}

TEST(Utf16, StepReadsPairsAndRejectsLoneSurrogates) {
  const struct {
    std::vector<unsigned char> in;  // big-endian
    int len;                        // utf_short, 0 (lone surrogate) or bytes
    uint32_t code;
  } cases[] = {
      {{0x00, 0x41}, 2, 0x41},
      {{0xFE, 0xFF}, 2, 0xFEFF},  // a mark is a character here
      {{0xD8, 0x3D, 0xDE, 0x00}, 4, 0x1F600},
      {{0xDB, 0xFF, 0xDF, 0xFF}, 4, 0x10FFFF},
      {{0xDC, 0x00, 0x00, 0x41}, 0, 0},  // a low one first
      {{0xD8, 0x00, 0x00, 0x41}, 0, 0},  // a high one without a low one
      {{0xD8, 0x00, 0xD8, 0x00}, 0, 0},
      {{0xD8, 0x00}, ombu::utf_short, 0},
      {{0x00}, ombu::utf_short, 0},
  };
  for (const auto &c : cases) {
    uint32_t code = 0, le_code = 0;
    EXPECT_EQ(ombu::utf16_step(c.in.data(), c.in.size(), true, &code), c.len)
        << testing::PrintToString(c.in);
    std::vector<unsigned char> le = c.in;
    for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    EXPECT_EQ(ombu::utf16_step(le.data(), le.size(), false, &le_code), c.len);
    if (c.len > 0) {
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(le_code, c.code);
      if (c.code >= 0x10000) {
        EXPECT_EQ(ombu::utf16_high_of(c.code), (unsigned(c.in[0]) << 8) | c.in[1]);
        EXPECT_EQ(ombu::utf16_low_of(c.code), (unsigned(c.in[2]) << 8) | c.in[3]);
      }
    }
  }
}

TEST(Ascii, PrefixesStopAtTheFirstOtherByte) {
  const std::string text = "0123456789abcdef\x80z";
  const auto *b = reinterpret_cast<const unsigned char *>(text.data());
  for (size_t at : {0u, 1u, 7u, 8u, 9u, 15u, 16u}) {
    std::string s = text;
    if (at < 16) s[at] = '\xC3';
    EXPECT_EQ(ombu::ascii_prefix(reinterpret_cast<const unsigned char *>(s.data()), s.size()), at)
        << at;
  }
  EXPECT_EQ(ombu::ascii_prefix(b, 5), 5u);  // n bounds the run
  // Printable: 0x20..0x7E only; controls and DEL end the run too.
  for (unsigned char stop : {0x00, 0x1F, 0x7F, 0x80, 0xFF}) {
    for (unsigned at = 0; at < 8; at++) {
      unsigned char w8[8] = {'a', 'b', ' ', '~', 'c', 'd', 'e', 'f'};
      w8[at] = stop;
      uint64_t w;
      memcpy(&w, w8, 8);
      EXPECT_EQ(ombu::printable_prefix8(w), at) << int(stop) << " at " << at;
    }
  }
  uint64_t all;
  memcpy(&all, " !}~abcd", 8);
  EXPECT_EQ(ombu::printable_prefix8(all), 8u);
}

}  // namespace
