/* TCVN 5712:1993 (VN1) parser: ASCII in GL and the VN1 right half in GR. */
#ifndef TESSEL_EF_TCVN5712_PARSER_H
#define TESSEL_EF_TCVN5712_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_tcvn5712_3_1993_parser_new(void);

EF_END_DECLS

#endif
