// The UTF-8 helper of the tests, benchmarks and demos: what it accepts and
// what it rejects, and encoding back.
#include <gtest/gtest.h>

#include <ombu_internal/utf8.h>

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

}  // namespace
