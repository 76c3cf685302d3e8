// The object of the single-byte parsers, which the UTF converters' fused
// paths read (they recognise the parsers by kind, core/parser_kind.h).
#ifndef TESSEL_RECOGNISED_PARSERS_H
#define TESSEL_RECOGNISED_PARSERS_H

#include <stdint.h>

#include <tessel/ef_parser.h>

namespace tessel {

// True when the Shift_JISX0213 parser owes the mark of a pair code, which
// only its next_char delivers.
bool sjisx0213_mark_due(const ef_parser *p);

// Code pages and ISCII: one byte per character, `cs` above 0x7F (the
// code pages also have a next_char of their own per set).
struct sbcs_parser {
  ef_parser base;
  int32_t cs;
};

}  // namespace tessel

#endif
