/* EUC-KR converter. */
#ifndef TESSEL_EF_EUCKR_CONV_H
#define TESSEL_EF_EUCKR_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

/* Declares one constructor, exported with C linkage, returning the base ef_conv. */
EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_euckr_conv_new(void);

EF_END_DECLS

#endif
