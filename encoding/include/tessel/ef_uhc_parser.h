/* UHC (code page 949) parser. */
#ifndef TESSEL_EF_UHC_PARSER_H
#define TESSEL_EF_UHC_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

/* Exposes one argument-less factory that returns the decoder as a generic ef_parser pointer. */
EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_uhc_parser_new(void);

EF_END_DECLS

#endif
