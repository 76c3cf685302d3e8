/* GBK converter. */
#ifndef TESSEL_EF_GBK_CONV_H
#define TESSEL_EF_GBK_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

/* Declares one constructor callable from C and C++, returning an ef_conv. */
EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_gbk_conv_new(void);

EF_END_DECLS

#endif
