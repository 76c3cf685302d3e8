// ef_conv_finish: the end of the output of a stateful converter.
#include <string.h>

#include <tessel/ef_conv.h>

#include "core/conv_finish_internal.h"

EF_EXPORT size_t ef_conv_finish(ef_conv *conv, unsigned char *dst, size_t dst_size) {
  using namespace tessel;
  unsigned char seq[EF_CONV_FINISH_MAX];
  size_t len = 0;
  if (!iso2022jp_closing(conv, seq, &len) && !iso2022kr_closing(conv, seq, &len) &&
      !iso2022cn_closing(conv, seq, &len) && !hz_closing(conv, seq, &len) &&
      !xct_closing(conv, seq, &len)) {
    return 0;  // no state to close
  }
  if (len > dst_size) return static_cast<size_t>(-1);
  if (len) memcpy(dst, seq, len);
  conv->init(conv);
  return len;
}
