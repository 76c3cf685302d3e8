/* ISO 8859 converters: ASCII as is, the part's right half with bit 7 set. They
 * have the ISO 2022 converter layout, so ef_iso2022_illegal_char works as
 * their hook. */
#ifndef TESSEL_EF_ISO8859_CONV_H
#define TESSEL_EF_ISO8859_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_iso8859_1_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_2_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_3_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_4_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_5_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_6_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_7_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_8_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_9_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_10_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_13_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_14_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_15_conv_new(void);
EF_EXPORT ef_conv *ef_iso8859_16_conv_new(void);

EF_END_DECLS

#endif
