// The closing sequences of the converters that carry shift or designation
// state, one function per codec file; ef_conv_finish asks each in turn.
#ifndef TESSEL_CONV_FINISH_INTERNAL_H
#define TESSEL_CONV_FINISH_INTERNAL_H

#include <stddef.h>

#include <tessel/ef_conv.h>

namespace tessel {

// False when conv is not one of the file's converters; otherwise true, with
// the bytes that bring its output back to the initial state in seq (at
// most EF_CONV_FINISH_MAX) and their count in *len (0 when none are needed).
bool iso2022jp_closing(ef_conv *conv, unsigned char *seq, size_t *len);
bool iso2022kr_closing(ef_conv *conv, unsigned char *seq, size_t *len);
bool iso2022cn_closing(ef_conv *conv, unsigned char *seq, size_t *len);
bool hz_closing(ef_conv *conv, unsigned char *seq, size_t *len);
bool xct_closing(ef_conv *conv, unsigned char *seq, size_t *len);

}  // namespace tessel

#endif
