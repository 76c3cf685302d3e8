/* Hands raw code bytes of a known charset back as ef_char records. Its
 * set_input takes (bytes, value) where value holds the byte count in its
 * low 16 bits and the charset identifier in its high 16 bits. */
#ifndef TESSEL_EF_CODEPOINT_PARSER_H
#define TESSEL_EF_CODEPOINT_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_codepoint_parser_new(void);

EF_END_DECLS

#endif
