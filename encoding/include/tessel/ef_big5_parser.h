/* Big5 parsers: plain Big5, and Big5-HKSCS labelling the Hong Kong areas HKSCS. */
#ifndef TESSEL_EF_BIG5_PARSER_H
#define TESSEL_EF_BIG5_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_big5_parser_new(void);
EF_EXPORT ef_parser *ef_big5hkscs_parser_new(void);

EF_END_DECLS

#endif
