/* TIS-620 converter (ISO 2022 converter layout). */
#ifndef TESSEL_EF_TIS620_CONV_H
#define TESSEL_EF_TIS620_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_tis620_2533_conv_new(void);

EF_END_DECLS

#endif
