// Pieces the multi-byte and single-byte codecs outside ISO 2022 share: the
// start of a next_char, byte access that waits for more input at the end
// of the buffer, and the plain parser object (converters: conv_new in the
// converter base).
#ifndef TESSEL_MBCS_INTERNAL_H
#define TESSEL_MBCS_INTERNAL_H

#include <stdlib.h>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#include "core/conv_base.h"
#include "core/parser_kind.h"

namespace tessel {

// 0 when nothing can be read; otherwise marks the start of a character.
inline bool mbcs_begin(ef_parser *p) {
  if (p->at_end) return false;
  if (p->remaining == 0) {
    p->at_end = 1;
    return false;
  }
  parser_mark(p);
  return true;
}

// True when byte i (from cur) exists; otherwise the character is left for
// more input: at_end is set and the position stays at the mark.
inline bool mbcs_need(ef_parser *p, uint32_t i) {
  if (p->remaining > i) return true;
  p->at_end = 1;
  return false;
}

// Delivers a character of n bytes and moves past it.
inline int mbcs_emit(ef_parser *p, ef_char *ch, unsigned n, int cs, unsigned char property = 0) {
  for (unsigned i = 0; i < n; i++) ch->ch[i] = p->cur[i];
  ch->size = static_cast<unsigned char>(n);
  ch->property = property;
  ch->cs = static_cast<int16_t>(cs);
  parser_n_increment(p, n);
  return 1;
}

inline void set_char2(ef_char *ch, unsigned b0, unsigned b1, int cs, unsigned char property = 0) {
  ch->ch[0] = static_cast<unsigned char>(b0);
  ch->ch[1] = static_cast<unsigned char>(b1);
  ch->size = 2;
  ch->property = property;
  ch->cs = static_cast<int16_t>(cs);
}

// A heap parser of type T (starting with ef_parser) of the given kind with
// the given operations; null when memory runs out.
template <typename T, parser_kind Kind, int (*Next)(ef_parser *, ef_char *),
          void (*Init)(ef_parser *) = ef_parser_init>
ef_parser *mbcs_parser_new(ombu::mem_site site = ombu::mem_site::here()) {
  T *obj = alloc_parser<T>(Kind, Next, site);
  if (!obj) return nullptr;
  ef_parser *p = reinterpret_cast<ef_parser *>(obj);
  p->init = Init;
  p->set_input = parser_set_input;
  Init(p);
  return p;
}

}  // namespace tessel

#endif
