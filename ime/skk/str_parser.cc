// The shared parser that hands an ef_char array back one character at a
// time, so that converters can write preedit and dictionary text.
#include <cstring>

#include "skk_dict.h"

namespace {

ef_parser str_parser;

int str_next_char(ef_parser *p, ef_char *ch) {
  if (p->remaining < sizeof(ef_char)) {
    p->at_end = 1;
    return 0;
  }
  __ef_parser_mark(p);
  memcpy(ch, p->cur, sizeof(ef_char));
  __ef_parser_n_increment(p, sizeof(ef_char));
  return 1;
}

void str_init(ef_parser *p) { ef_parser_init(p); }

void str_set_input(ef_parser *p, const unsigned char *bytes, size_t len) {
  ef_parser_init(p);
  p->cur = bytes;
  p->remaining = static_cast<uint32_t>(len);
  p->at_end = len == 0;
}

void str_destroy(ef_parser *) {}

}  // namespace

extern "C" SKK_EXPORT ef_parser *ef_str_parser_init(const ef_char *chars, unsigned int len) {
  str_parser.init = str_init;
  str_parser.set_input = str_set_input;
  str_parser.destroy = str_destroy;
  str_parser.next_char = str_next_char;
  str_set_input(&str_parser, reinterpret_cast<const unsigned char *>(chars),
                static_cast<size_t>(len) * sizeof(ef_char));
  return &str_parser;
}
