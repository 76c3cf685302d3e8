// The converter base's out-of-line parts: converting one character again
// through a converter's own convert, and the hook that writes nothing.
#include "core/conv_base.h"

namespace tessel {

namespace {

// A parser that hands out one character, then ends.
struct one_char_parser {
  ef_parser base;
  ef_char ch;
  unsigned char byte;  // what cur points at: one byte stands for the character
};

int one_char_next(ef_parser *p, ef_char *ch) {
  if (p->remaining == 0) {
    p->at_end = 1;
    return 0;
  }
  parser_mark(p);
  *ch = reinterpret_cast<one_char_parser *>(p)->ch;
  parser_increment(p);
  return 1;
}

}  // namespace

void conv_destroy(ef_conv *conv) { free_object(conv); }

size_t swallow_illegal(ef_conv *, unsigned char *, size_t, int *is_full, const ef_char *) {
  *is_full = 0;
  return 0;
}

retry_result convert_one_as(ef_conv *conv, out_buffer &out, const ef_char &u) {
  one_char_parser p{};
  p.base.cur = &p.byte;
  p.base.remaining = 1;
  p.base.mark_remaining = 1;
  p.base.next_char = one_char_next;
  p.ch = u;
  auto *hook = conv->illegal_char;
  conv->illegal_char = swallow_illegal;
  size_t n = conv->convert(conv, out.dst + out.filled, out.room(), &p.base);
  conv->illegal_char = hook;
  if (p.base.remaining != 0) return retry_result::no_room;
  if (n == 0) return retry_result::unwritable;
  out.filled += n;
  return retry_result::written;
}

}  // namespace tessel
