/* Shift_JIS converters: with the NEC and IBM extension rows, and the JIS X 0213 form. */
#ifndef TESSEL_EF_SJIS_CONV_H
#define TESSEL_EF_SJIS_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_sjis_conv_new(void);
EF_EXPORT ef_conv *ef_sjisx0213_conv_new(void);

EF_END_DECLS

#endif
