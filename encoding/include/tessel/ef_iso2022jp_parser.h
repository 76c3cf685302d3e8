/* ISO-2022-JP parsers: the 8-bit and 7-bit forms, ISO-2022-JP-2 and
 * ISO-2022-JP-3. */
#ifndef TESSEL_EF_ISO2022JP_PARSER_H
#define TESSEL_EF_ISO2022JP_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_iso2022jp_8_parser_new(void);
EF_EXPORT ef_parser *ef_iso2022jp_7_parser_new(void);
EF_EXPORT ef_parser *ef_iso2022jp2_parser_new(void);
EF_EXPORT ef_parser *ef_iso2022jp3_parser_new(void);

EF_END_DECLS

#endif
