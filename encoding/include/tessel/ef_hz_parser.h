/* HZ parser: GB 2312 between ~{ and ~}. */
#ifndef TESSEL_EF_HZ_PARSER_H
#define TESSEL_EF_HZ_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_hz_parser_new(void);

EF_END_DECLS

#endif
