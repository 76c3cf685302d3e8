/* Big5 converters: both constructors build the Big5-HKSCS converter. */
#ifndef TESSEL_EF_BIG5_CONV_H
#define TESSEL_EF_BIG5_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_big5_conv_new(void);
EF_EXPORT ef_conv *ef_big5hkscs_conv_new(void);

EF_END_DECLS

#endif
