/* UTF-8 decoder: characters below 0x80 as US_ASCII, all others as
 * ISO10646_UCS4 (forms of up to six bytes, overlong forms rejected). */
#ifndef TESSEL_EF_UTF8_PARSER_H
#define TESSEL_EF_UTF8_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_utf8_parser_new(void);

EF_END_DECLS

#endif
