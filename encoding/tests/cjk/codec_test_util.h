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
inline std::string C(int cs, const char *code, unsigned prop = 0) { return describe(make_char(cs, code, prop)); }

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

// Replays a list of characters, one input byte per character, so marks and
// resets behave as with a real parser.
struct list_parser {
  ef_parser base;
  std::vector<ef_char> chars;
  bytes index;
};

inline int list_next(ef_parser *p, ef_char *ch) {
  auto *lp = reinterpret_cast<list_parser *>(p);
  if (p->at_end || p->remaining == 0) return 0;
  __ef_parser_mark(p);
  *ch = lp->chars[static_cast<size_t>(p->cur - lp->index.data())];
  __ef_parser_increment(p);
  return 1;
}

inline void list_set_input(ef_parser *p, const unsigned char *b, size_t len) {
  p->cur = b;
  p->remaining = static_cast<uint32_t>(len);
  p->mark_remaining = 0;
  p->at_end = 0;
}

inline void list_destroy(ef_parser *p) { delete reinterpret_cast<list_parser *>(p); }
inline void list_init(ef_parser *p) { ef_parser_init(p); }

inline ef_parser *list_parser_new(const std::vector<ef_char> &chars) {
  auto *lp = new list_parser{};
  lp->chars = chars;
  lp->index.assign(chars.size(), 0);
  lp->base.init = list_init;
  lp->base.set_input = list_set_input;
  lp->base.destroy = list_destroy;
  lp->base.next_char = list_next;
  list_set_input(&lp->base, lp->index.data(), lp->index.size());
  return &lp->base;
}

// What the recording hook saw, and what it writes ("?").
struct hook_log {
  std::vector<std::string> chars;
};
inline hook_log *current_log = nullptr;

inline size_t recording_hook(ef_conv *, unsigned char *dst, size_t size, int *is_full, const ef_char *ch) {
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
inline bytes convert(ef_conv *(*make)(void), const std::vector<ef_char> &chars, hook_log *log = nullptr) {
  ef_conv *c = make();
  if (log) c->illegal_char = recording_hook;
  current_log = log;
  ef_parser *p = list_parser_new(chars);
  bytes out(chars.size() * 8 + 16);
  size_t n = c->convert(c, out.data(), out.size(), p);
  out.resize(n);
  p->destroy(p);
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
