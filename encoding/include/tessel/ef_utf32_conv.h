/* UTF-32 encoder: big-endian, preceded by a byte-order mark. */
#ifndef TESSEL_EF_UTF32_CONV_H
#define TESSEL_EF_UTF32_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_utf32_conv_new(void);

EF_END_DECLS

#endif
