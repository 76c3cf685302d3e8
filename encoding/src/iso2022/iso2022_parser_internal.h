// The ISO 2022 decoding engine as the codecs inside libtessel use it: the
// initial configurations of the parsers built on it and the engine's
// next_char, which parsers with a next_char of their own may call.
#ifndef TESSEL_ISO2022_PARSER_INTERNAL_H
#define TESSEL_ISO2022_PARSER_INTERNAL_H

#include <stdint.h>

#include <tessel/ef_iso2022_parser.h>

#include "core/parser_base.h"
#include "core/parser_kind.h"
#include "map/jisx0213_pair_codes.h"

namespace tessel {

// The engine's object: the public record, then the mark of a JIS X 0213
// pair code still owed (see map/jisx0213_pair_codes.h). Parsers that append
// state of their own put this first.
struct iso2022_parser_obj {
  ef_iso2022_parser pub;
  jisx0213_pending pair;
  // The hooks of a parser built on the engine with state of its own, which
  // the engine's marks save and its resets restore, so that bytes given
  // back are read again the same way (compound text's segments); null for
  // none.
  void (*save)(ef_iso2022_parser *p);
  void (*restore)(ef_iso2022_parser *p);
};

inline jisx0213_pending &iso2022_pair(ef_iso2022_parser *p) {
  return reinterpret_cast<iso2022_parser_obj *>(p)->pair;
}

// The engine's set_input: the base one, and a mark owed in the old buffer
// forgotten.
void iso2022_parser_set_input(ef_parser *parser, const unsigned char *bytes, size_t len);

// Initial designations and invocations; gl/gr name a slot 0..3, or -1 for
// nothing invoked.
struct iso2022_initial {
  int32_t g0, g1, g2, g3;
  int gl, gr;
};

// Restores the state after construction: position fields cleared, the
// given designations, no shift, no other coding system.
void iso2022_parser_reset(ef_iso2022_parser *p, const iso2022_initial &init);

// The ISO 2022 next_char.
int iso2022_parser_next_char(ef_parser *parser, ef_char *ch);

// Engine-side mark and reset: they also save and restore the state of a
// compound-text segment, so bytes given back to the caller are decoded the
// same way when they are presented again.
void iso2022_parser_mark(ef_iso2022_parser *p);
void iso2022_parser_reset_to_mark(ef_iso2022_parser *p);

template <iso2022_initial Init>
void iso2022_parser_init_as(ef_parser *parser) {
  iso2022_parser_reset(reinterpret_cast<ef_iso2022_parser *>(parser), Init);
}

// A heap parser in the given configuration; null when memory runs out.
template <iso2022_initial Init, next_char_fn Next = iso2022_parser_next_char,
          parser_kind Kind = parser_kind::iso2022>
ef_parser *iso2022_parser_new_as(ombu::mem_site site = ombu::mem_site::here()) {
  auto *obj = alloc_parser<iso2022_parser_obj>(Kind, Next, site);
  if (!obj) return nullptr;
  ef_iso2022_parser *p = &obj->pub;
  iso2022_parser_reset(p, Init);
  p->parser.init = iso2022_parser_init_as<Init>;
  p->parser.set_input = iso2022_parser_set_input;
  return &p->parser;
}

// Marks a parser that reads bytes plainly: with this as its
// non_iso2022_start, ESC, SO, SI, SS2 and SS3 are control characters like
// the other C0 and C1 bytes (delivered as US_ASCII), so nothing is ever
// designated, invoked or shifted. It is never called.
int iso2022_plain_start(ef_iso2022_parser *p);

}  // namespace tessel

#endif
