/* GB 18030-2000 converter. */
#ifndef TESSEL_EF_GB18030_2000_CONV_H
#define TESSEL_EF_GB18030_2000_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

/* Declares one C-linkage constructor; the encoder's own state stays behind ef_conv. */
EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_gb18030_2000_conv_new(void);

EF_END_DECLS

#endif
