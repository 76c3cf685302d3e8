// A parser that replays a list of characters, for the converter tests and
// fuzz targets: it reads one dummy input byte per character, so marks,
// resets and the converters' give-backs behave as with a real parser.
#ifndef TESSEL_TESTS_LIST_PARSER_H
#define TESSEL_TESTS_LIST_PARSER_H

#include <stdint.h>

#include <vector>

#include <tessel/ef_char.h>
#include <tessel/ef_parser.h>

namespace tessel_test {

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

}  // namespace tessel_test

#endif
