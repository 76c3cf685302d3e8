/* Converters of the 8-bit code pages. */
#ifndef TESSEL_EF_8BIT_CONV_H
#define TESSEL_EF_8BIT_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

/* Declares constructors with C linkage that take no argument and return a converter as the base
   ef_conv, so callers work through its function pointers: convert pulls characters from a parser,
   destroy ends its use. */
EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_koi8_r_conv_new(void);
EF_EXPORT ef_conv *ef_koi8_u_conv_new(void);
/* ef_charset_char_len returns 1 for KOI8_R and KOI8_U but 0 for KOI8_T. */
EF_EXPORT ef_conv *ef_koi8_t_conv_new(void);
EF_EXPORT ef_conv *ef_georgian_ps_conv_new(void);
EF_EXPORT ef_conv *ef_cp1250_conv_new(void);
EF_EXPORT ef_conv *ef_cp1251_conv_new(void);
EF_EXPORT ef_conv *ef_cp1252_conv_new(void);
EF_EXPORT ef_conv *ef_cp1253_conv_new(void);
EF_EXPORT ef_conv *ef_cp1254_conv_new(void);
EF_EXPORT ef_conv *ef_cp1255_conv_new(void);
EF_EXPORT ef_conv *ef_cp1256_conv_new(void);
EF_EXPORT ef_conv *ef_cp1257_conv_new(void);
EF_EXPORT ef_conv *ef_cp1258_conv_new(void);
EF_EXPORT ef_conv *ef_cp874_conv_new(void);
EF_EXPORT ef_conv *ef_viscii_conv_new(void);

EF_END_DECLS

#endif
