/* EUC-TW converter. */
#ifndef TESSEL_EF_EUCTW_CONV_H
#define TESSEL_EF_EUCTW_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

/* Declares a single exported constructor whose result is used through ef_conv. */
EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_euctw_conv_new(void);

EF_END_DECLS

#endif
