/* ISO 8859 parsers: ASCII in GL and the part's right half in GR. */
#ifndef TESSEL_EF_ISO8859_PARSER_H
#define TESSEL_EF_ISO8859_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_iso8859_1_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_2_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_3_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_4_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_5_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_6_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_7_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_8_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_9_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_10_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_13_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_14_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_15_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_16_parser_new(void);

EF_END_DECLS

#endif
