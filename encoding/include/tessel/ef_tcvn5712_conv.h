/* TCVN 5712 converter (ISO 2022 converter layout). */
#ifndef TESSEL_EF_TCVN5712_CONV_H
#define TESSEL_EF_TCVN5712_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_tcvn5712_3_1993_conv_new(void);

EF_END_DECLS

#endif
