// Helpers of the CJK and single-byte codec tests: characters as strings,
// hex input, decoding a buffer, converting given characters, and an
// illegal-character hook that records what reaches it.
#ifndef TESSEL_TESTS_CODEC_TEST_UTIL_H
#define TESSEL_TESTS_CODEC_TEST_UTIL_H

#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <tessel/ef_char.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#include "list_parser.h"
#include "streaming_check.h"

namespace codec_test {

using tessel_test::bytes;
using tessel_test::describe;
using tessel_test::hex;

// Bytes from "82 A0 41".
inline bytes H(const char *text) {
  bytes out;
  unsigned v;
  int n;
  while (sscanf(text, "%x%n", &v, &n) == 1) {
    out.push_back(static_cast<unsigned char>(v));
    text += n;
  }
  return out;
}

inline ef_char make_char(int cs, const char *code, unsigned prop = 0) {
  bytes b = H(code);
  ef_char c{};
  for (size_t i = 0; i < b.size() && i < 4; i++) c.ch[i] = b[i];
  c.size = static_cast<unsigned char>(b.size());
  c.property = static_cast<unsigned char>(prop);
  c.cs = static_cast<int16_t>(cs);
  return c;
}

// A character as describe() writes it.
inline std::string C(int cs, const char *code, unsigned prop = 0) {
  return describe(make_char(cs, code, prop));
}

inline ef_char ucs4(uint32_t cp) {
  ef_char c{};
  ef_int_to_bytes(c.ch, 4, cp);
  c.size = 4;
  c.cs = ISO10646_UCS4;
  return c;
}

inline std::vector<std::string> decode(ef_parser *(*make)(void), const bytes &in) {
  ef_parser *p = make();
  p->set_input(p, in.data(), in.size());
  std::vector<std::string> out;
  ef_char ch;
  while (ef_parser_next_char(p, &ch)) out.push_back(describe(ch));
  p->destroy(p);
  return out;
}

// What the recording hook saw, and what it writes ("?").
struct hook_log {
  std::vector<std::string> chars;
};
inline hook_log *current_log = nullptr;

inline size_t recording_hook(ef_conv *, unsigned char *dst, size_t size, int *is_full,
                             const ef_char *ch) {
  if (size < 1) {
    *is_full = 1;
    return 0;
  }
  *is_full = 0;
  if (current_log) current_log->chars.push_back(describe(*ch));
  dst[0] = '?';
  return 1;
}

// Converts the characters with a fresh converter into one large buffer;
// with `log`, the recording hook is installed.
inline bytes convert(ef_conv *(*make)(void), const std::vector<ef_char> &chars,
                     hook_log *log = nullptr) {
  ef_conv *c = make();
  if (log) c->illegal_char = recording_hook;
  current_log = log;
  bytes input(chars.size(), 0);
  tessel_test::list_parser lp;
  tessel_test::list_parser_start(&lp, &chars);
  lp.base.set_input(&lp.base, input.data(), input.size());
  bytes out(chars.size() * 8 + 16);
  size_t n = c->convert(c, out.data(), out.size(), &lp.base);
  out.resize(n);
  c->destroy(c);
  current_log = nullptr;
  return out;
}

// The bytes a parser's input converts to through one converter.
inline bytes convert_bytes(ef_parser *(*mp)(void), ef_conv *(*mc)(void), const bytes &in) {
  return tessel_test::convert_all(mp, mc, in, in.size() * 8 + 64);
}

}  // namespace codec_test

#endif
