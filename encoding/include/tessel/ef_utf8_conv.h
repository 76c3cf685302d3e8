/* UTF-8 encoder; characters of other sets are mapped through UCS-4. */
#ifndef TESSEL_EF_UTF8_CONV_H
#define TESSEL_EF_UTF8_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_utf8_conv_new(void);

EF_END_DECLS

#endif
