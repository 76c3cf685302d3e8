/* Johab parser: Hangul as JOHAB, the symbol and hanja area as KS C 5601. */
#ifndef TESSEL_EF_JOHAB_PARSER_H
#define TESSEL_EF_JOHAB_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_johab_parser_new(void);

EF_END_DECLS

#endif
