/* EUC-JP and EUC-JISX0213 parsers. */
#ifndef TESSEL_EF_EUCJP_PARSER_H
#define TESSEL_EF_EUCJP_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

/* Declares two constructors with C linkage whose decoders are read through the common ef_parser
   record. */
EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_eucjp_parser_new(void);
EF_EXPORT ef_parser *ef_eucjisx0213_parser_new(void);

EF_END_DECLS

#endif
