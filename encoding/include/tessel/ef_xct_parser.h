/* Compound text parser, with its extended segments (Big5, GBK, KOI8,
 * VISCII, ISCII). */
#ifndef TESSEL_EF_XCT_PARSER_H
#define TESSEL_EF_XCT_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_xct_parser_new(void);

EF_END_DECLS

#endif
