// The codec helpers of libtessel's tests: decoding a buffer into
// characters, converting given characters, illegal-character hooks that
// write a placeholder or record what reaches them. Characters and bytes
// are in test_chars.h, the parsers tests build in test_parsers.h, the
// streaming checks in streaming_check.h.
#ifndef TESSEL_TESTS_TEST_UTIL_H
#define TESSEL_TESTS_TEST_UTIL_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <tessel/ef_char.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#include "streaming_check.h"
#include "test_chars.h"
#include "test_parsers.h"

namespace tessel_test {

using parser_new_fn = ef_parser *(*)(void);
using conv_new_fn = ef_conv *(*)(void);
using illegal_char_fn = size_t (*)(ef_conv *, unsigned char *, size_t, int *, const ef_char *);

// Every character of `in` through a fresh parser, as describe() writes them.
inline std::vector<std::string> decode(parser_new_fn make, const bytes &in) {
  ef_parser *p = make();
  p->set_input(p, in.data(), in.size());
  std::vector<std::string> out;
  ef_char ch;
  while (ef_parser_next_char(p, &ch)) out.push_back(describe(ch));
  p->destroy(p);
  return out;
}

// Writes "?" for each character given to it.
inline size_t question_mark_hook(ef_conv *, unsigned char *dst, size_t size, int *is_full,
                                 const ef_char *) {
  if (size < 1) {
    *is_full = 1;
    return 0;
  }
  *is_full = 0;
  dst[0] = '?';
  return 1;
}

// Writes the character given to it as "<cs:size:code bytes>", so that a
// character sent to the hook by one run and not another shows.
inline size_t show_char_hook(ef_conv *, unsigned char *dst, size_t size, int *is_full,
                             const ef_char *ch) {
  // Only the significant bytes: the rest of the record is unspecified.
  std::string code = hex(ch->ch, ch->size <= 4 ? ch->size : 4);
  char buf[48];
  int n = snprintf(buf, sizeof(buf), "<%d:%u:%s>", ch->cs, ch->size, code.c_str());
  if (static_cast<size_t>(n) > size) {
    *is_full = 1;
    return 0;
  }
  *is_full = 0;
  memcpy(dst, buf, static_cast<size_t>(n));
  return static_cast<size_t>(n);
}

// What the recording hook saw; it writes "?" as question_mark_hook does.
struct hook_log {
  std::vector<std::string> chars;
};
inline hook_log *current_log = nullptr;

inline size_t recording_hook(ef_conv *c, unsigned char *dst, size_t size, int *is_full,
                             const ef_char *ch) {
  size_t n = question_mark_hook(c, dst, size, is_full, ch);
  if (n && current_log) current_log->chars.push_back(describe(*ch));
  return n;
}

// Converts the characters with a fresh converter (given `hook`, if any)
// into one large buffer; every character must be consumed.
inline bytes convert_chars(conv_new_fn make, const std::vector<ef_char> &chars,
                           illegal_char_fn hook = nullptr) {
  ef_conv *c = make();
  if (hook) c->illegal_char = hook;
  bytes input(chars.size(), 0);
  list_parser lp;
  list_parser_start(&lp, &chars);
  lp.base.set_input(&lp.base, input.data(), input.size());
  bytes out(std::max<size_t>(1024, chars.size() * 16 + 64));
  size_t n = c->convert(c, out.data(), out.size(), &lp.base);
  out.resize(n);
  EXPECT_EQ(lp.base.remaining, 0u) << "characters left unconverted";
  c->destroy(c);
  return out;
}

// The same with the recording hook, which fills *log.
inline bytes convert_chars(conv_new_fn make, const std::vector<ef_char> &chars, hook_log *log) {
  current_log = log;
  bytes out = convert_chars(make, chars, recording_hook);
  current_log = nullptr;
  return out;
}

// Given characters through a fresh converter with the recording hook: the
// bytes written and the characters given to the hook.
struct encode_case {
  const char *name;
  conv_new_fn make;
  std::vector<ef_char> input;
  const char *expect;                    // hex
  std::vector<std::string> hooked = {};  // as describe() writes them
};

template <typename Cases>
inline void expect_encode_cases(const Cases &cases) {
  for (const encode_case &c : cases) {
    hook_log log;
    EXPECT_EQ(hex(convert_chars(c.make, c.input, &log)), hex(from_hex(c.expect))) << c.name;
    EXPECT_EQ(log.chars, c.hooked) << c.name;
  }
}

// The bytes a parser's input converts to through one converter, with one
// large buffer.
inline bytes convert_whole(const parser_maker &make_parser, const conv_maker &make_conv,
                           const bytes &in) {
  return convert_all(make_parser, make_conv, in, in.size() * 8 + 64);
}

}  // namespace tessel_test

#endif
