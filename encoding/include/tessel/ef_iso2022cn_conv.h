/* ISO-2022-CN converter: GB 2312 or CNS 11643 plane 1 through G1 and SO,
 * plane 2 through G2 and a single shift; designations are repeated after
 * each line feed. */
#ifndef TESSEL_EF_ISO2022CN_CONV_H
#define TESSEL_EF_ISO2022CN_CONV_H

#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_iso2022cn_conv_new(void);

EF_END_DECLS

#endif
