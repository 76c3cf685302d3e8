/* GB 18030-2000 parser: GBK plus four-byte sequences decoded to UCS-4. */
#ifndef TESSEL_EF_GB18030_2000_PARSER_H
#define TESSEL_EF_GB18030_2000_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_gb18030_2000_parser_new(void);

EF_END_DECLS

#endif
