/* UTF-16 decoders (big-endian or little-endian at the start); byte-order
 * marks switch the byte order wherever they occur. */
#ifndef TESSEL_EF_UTF16_PARSER_H
#define TESSEL_EF_UTF16_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_utf16_parser_new(void);
EF_EXPORT ef_parser *ef_utf16le_parser_new(void);

EF_END_DECLS

#endif
