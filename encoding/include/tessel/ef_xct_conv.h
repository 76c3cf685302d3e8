/* Compound text converters. The Big5 variant writes the duplicated segment
 * header some clients expect. */
#ifndef TESSEL_EF_XCT_CONV_H
#define TESSEL_EF_XCT_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_xct_conv_new(void);
EF_EXPORT ef_conv *ef_xct_big5_buggy_conv_new(void);

EF_END_DECLS

#endif
