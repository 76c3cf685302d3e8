/* ISO-2022-KR converter: designates KS C 5601 once at the start of its
 * output and shifts between it and ASCII. */
#ifndef TESSEL_EF_ISO2022KR_CONV_H
#define TESSEL_EF_ISO2022KR_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_iso2022kr_conv_new(void);

EF_END_DECLS

#endif
