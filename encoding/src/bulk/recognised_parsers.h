// The next_char functions of the parsers that the UTF converters recognise
// for their fused paths (the ISO 2022 engine's is in
// iso2022_parser_internal.h), and the object of the single-byte parsers.
#ifndef TESSEL_RECOGNISED_PARSERS_H
#define TESSEL_RECOGNISED_PARSERS_H

#include <stdint.h>

#include <tessel/ef_parser.h>

namespace tessel {

using fused_next_fn = int (*)(ef_parser *, ef_char *);

extern const fused_next_fn fused_euctw_next;
extern const fused_next_fn fused_gbk_next;
extern const fused_next_fn fused_gb18030_next;
extern const fused_next_fn fused_uhc_next;
extern const fused_next_fn fused_big5_next;
extern const fused_next_fn fused_big5hkscs_next;
extern const fused_next_fn fused_sjis_next;
extern const fused_next_fn fused_sjisx0213_next;
extern const fused_next_fn fused_johab_next;
extern const fused_next_fn fused_sbcs_next;  // ISCII

// True when the Shift_JISX0213 parser owes the mark of a pair code, which
// only its next_char delivers.
bool sjisx0213_mark_due(const ef_parser *p);

// True for the next_char of a code-page parser (KOI8, CP125x, ...).
bool fused_is_codepage_next(fused_next_fn next);

// Code pages and ISCII: one byte per character, `cs` above 0x7F (the
// code pages also have a next_char of their own per set).
struct sbcs_parser {
  ef_parser base;
  int32_t cs;
};

}  // namespace tessel

#endif
