/* Parsers of the 8-bit code pages: ASCII below 0x80, the code page's set above. */
#ifndef TESSEL_EF_8BIT_PARSER_H
#define TESSEL_EF_8BIT_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

/* Declares constructors with C linkage that return decoders as the base ef_parser; a caller gives
   one a buffer through set_input, keeps that buffer alive while reading, and pulls ef_char records
   from it. */
EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_koi8_r_parser_new(void);
EF_EXPORT ef_parser *ef_koi8_u_parser_new(void);
EF_EXPORT ef_parser *ef_koi8_t_parser_new(void);
EF_EXPORT ef_parser *ef_georgian_ps_parser_new(void);
EF_EXPORT ef_parser *ef_cp1250_parser_new(void);
EF_EXPORT ef_parser *ef_cp1251_parser_new(void);
EF_EXPORT ef_parser *ef_cp1252_parser_new(void);
EF_EXPORT ef_parser *ef_cp1253_parser_new(void);
EF_EXPORT ef_parser *ef_cp1254_parser_new(void);
EF_EXPORT ef_parser *ef_cp1255_parser_new(void);
EF_EXPORT ef_parser *ef_cp1256_parser_new(void);
EF_EXPORT ef_parser *ef_cp1257_parser_new(void);
EF_EXPORT ef_parser *ef_cp1258_parser_new(void);
EF_EXPORT ef_parser *ef_cp874_parser_new(void);
/* VISCII (0xE0) lies above the ISO 2022 classes, so ef_charset_char_len takes its length of 1 from
   the switch. */
EF_EXPORT ef_parser *ef_viscii_parser_new(void);

EF_END_DECLS

#endif
