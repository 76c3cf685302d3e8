/* ISO-2022-JP converters: the 8-bit and 7-bit forms, ISO-2022-JP-2 and
 * ISO-2022-JP-3. */
#ifndef TESSEL_EF_ISO2022JP_CONV_H
#define TESSEL_EF_ISO2022JP_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_iso2022jp_8_conv_new(void);
EF_EXPORT ef_conv *ef_iso2022jp_7_conv_new(void);
EF_EXPORT ef_conv *ef_iso2022jp2_conv_new(void);
EF_EXPORT ef_conv *ef_iso2022jp3_conv_new(void);

EF_END_DECLS

#endif
