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

/* The same parts read byte for byte, as files in them are usually meant:
 * ESC, SO, SI, SS2, SS3 and the other C0 and C1 bytes are control
 * characters (US_ASCII), so a terminal colour sequence or a C1 byte comes
 * out as it went in and no escape sequence switches sets. */
EF_EXPORT ef_parser *ef_iso8859_1_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_2_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_3_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_4_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_5_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_6_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_7_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_8_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_9_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_10_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_13_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_14_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_15_plain_parser_new(void);
EF_EXPORT ef_parser *ef_iso8859_16_plain_parser_new(void);

EF_END_DECLS

#endif
