// The parsers libtessel's tests and fuzz targets build around the real
// ones (no gtest here): one that replays a list of characters, one that
// puts a parser behind a next_char the converters do not recognise, and
// the code-point parser reading UCS-4 with a plain length.
#ifndef TESSEL_TESTS_TEST_PARSERS_H
#define TESSEL_TESTS_TEST_PARSERS_H

#include <stdint.h>
#include <stdlib.h>

#include <iterator>
#include <vector>

#include <tessel/ef_char.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_parser.h>

namespace tessel_test {

// A parser that replays a list of characters, for the converter tests and
// fuzz targets: it reads one dummy input byte per character, so marks,
// resets and the converters' give-backs behave as with a real parser.

struct list_parser {
  ef_parser base;
  const std::vector<ef_char> *chars;
  const unsigned char *start;  // input byte i stands for (*chars)[i]
};

inline int list_next_char(ef_parser *p, ef_char *ch) {
  auto *lp = reinterpret_cast<list_parser *>(p);
  if (p->at_end || p->remaining == 0) return 0;
  __ef_parser_mark(p);
  *ch = (*lp->chars)[static_cast<size_t>(p->cur - lp->start)];
  __ef_parser_increment(p);
  return 1;
}

inline void list_set_input(ef_parser *p, const unsigned char *bytes, size_t len) {
  auto *lp = reinterpret_cast<list_parser *>(p);
  p->cur = bytes;
  lp->start = bytes;
  p->remaining = static_cast<uint32_t>(len);
  p->mark_remaining = 0;
  p->at_end = 0;
}

inline void list_destroy(ef_parser *p) { delete reinterpret_cast<list_parser *>(p); }

// Sets up lp (on the stack, say) to replay `chars`, which must outlive it,
// with no input yet: give it one byte per character with set_input.
inline void list_parser_start(list_parser *lp, const std::vector<ef_char> *chars) {
  *lp = list_parser{};
  lp->chars = chars;
  lp->base.init = ef_parser_init;
  lp->base.set_input = list_set_input;
  lp->base.destroy = list_destroy;
  lp->base.next_char = list_next_char;
}

// The same on the heap, released by its destroy.
inline ef_parser *list_parser_new(const std::vector<ef_char> *chars) {
  auto *lp = new list_parser;
  list_parser_start(lp, chars);
  return &lp->base;
}

// Puts a parser behind a next_char the converters do not recognise, so
// that they take their general path over what it decodes; its destroy
// undoes that. The parser's own next_char is found by the parser's
// address in a small per-thread list.
struct general_path_entry {
  ef_parser *parser;
  int (*next_char)(ef_parser *, ef_char *);
  void (*destroy)(ef_parser *);
};
inline thread_local general_path_entry general_path_entries[16];
inline thread_local size_t general_path_count = 0;

inline general_path_entry *general_path_entry_of(ef_parser *p) {
  for (size_t i = 0; i < general_path_count; i++) {
    if (general_path_entries[i].parser == p) return &general_path_entries[i];
  }
  abort();
}

inline int general_path_next_char(ef_parser *p, ef_char *ch) {
  return general_path_entry_of(p)->next_char(p, ch);
}

inline void general_path_destroy(ef_parser *p) {
  general_path_entry *e = general_path_entry_of(p);
  void (*destroy)(ef_parser *) = e->destroy;
  *e = general_path_entries[--general_path_count];
  destroy(p);
}

inline ef_parser *general_path(ef_parser *p) {
  if (general_path_count == std::size(general_path_entries)) abort();
  general_path_entries[general_path_count++] = {p, p->next_char, p->destroy};
  p->next_char = general_path_next_char;
  p->destroy = general_path_destroy;
  return p;
}

// The code-point parser reading UCS-4, with a plain set_input (bytes and a
// length of at most 65535).
inline void ucs4_codepoint_set_input(ef_parser *p, const unsigned char *b, size_t n) {
  static void (*const real_set_input)(ef_parser *, const unsigned char *, size_t) = [] {
    ef_parser *q = ef_codepoint_parser_new();
    auto f = q->set_input;
    q->destroy(q);
    return f;
  }();
  real_set_input(p, b, (static_cast<size_t>(ISO10646_UCS4) << 16) | (n & 0xFFFF));
}
inline ef_parser *ucs4_codepoint_parser_new(void) {
  ef_parser *p = ef_codepoint_parser_new();
  p->set_input = ucs4_codepoint_set_input;
  return p;
}

}  // namespace tessel_test

#endif
