/* UTF-16 encoders (no byte-order mark), big-endian and little-endian. */
#ifndef TESSEL_EF_UTF16_CONV_H
#define TESSEL_EF_UTF16_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_utf16_conv_new(void);
EF_EXPORT ef_conv *ef_utf16le_conv_new(void);

EF_END_DECLS

#endif
