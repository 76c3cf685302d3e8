/* Shift_JIS parsers: with the NEC and IBM extension rows, and the JIS X 0213 form. */
#ifndef TESSEL_EF_SJIS_PARSER_H
#define TESSEL_EF_SJIS_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_sjis_parser_new(void);
EF_EXPORT ef_parser *ef_sjisx0213_parser_new(void);

EF_END_DECLS

#endif
