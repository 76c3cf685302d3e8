/* EUC-TW parser: CNS 11643 plane 1 in GR, planes 2 to 7 through SS2 and a
 * plane byte. */
#ifndef TESSEL_EF_EUCTW_PARSER_H
#define TESSEL_EF_EUCTW_PARSER_H

#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

EF_EXPORT ef_parser *ef_euctw_parser_new(void);

EF_END_DECLS

#endif
