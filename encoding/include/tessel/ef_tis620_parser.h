/* TIS-620 parser: ASCII in GL and TIS-620 in GR; the Thai marks are
 * delivered with the combining property. */
#ifndef TESSEL_EF_TIS620_PARSER_H
#define TESSEL_EF_TIS620_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_tis620_2533_parser_new(void);

EF_END_DECLS

#endif
