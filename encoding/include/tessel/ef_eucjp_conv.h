/* EUC-JP and EUC-JISX0213 converters. */
#ifndef TESSEL_EF_EUCJP_CONV_H
#define TESSEL_EF_EUCJP_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

/* Declares two constructors with C linkage, both returning encoders driven through ef_conv's
   function pointers. */
EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_eucjp_conv_new(void);
EF_EXPORT ef_conv *ef_eucjisx0213_conv_new(void);

EF_END_DECLS

#endif
