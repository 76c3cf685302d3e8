/* ISCII parsers, one per script. */
#ifndef TESSEL_EF_ISCII_PARSER_H
#define TESSEL_EF_ISCII_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

/* Declares a separate constructor for each script, all returning decoders read through the base
   ef_parser. */
EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_iscii_assamese_parser_new(void);
/* ef_charset_char_len finds ISCII sets by range: ISCII_BENGALI (0xF1) falls between 0xF0 and 0xF9,
   giving one byte per character. */
EF_EXPORT ef_parser *ef_iscii_bengali_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_gujarati_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_hindi_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_kannada_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_malayalam_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_oriya_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_punjabi_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_tamil_parser_new(void);
EF_EXPORT ef_parser *ef_iscii_telugu_parser_new(void);

EF_END_DECLS

#endif
