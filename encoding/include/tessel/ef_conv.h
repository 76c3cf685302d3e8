/* The converter record shared by every encoder. */
#ifndef TESSEL_EF_CONV_H
#define TESSEL_EF_CONV_H

#include <stddef.h>

#include <tessel/ef_char.h>
#include <tessel/ef_def.h>
#include <tessel/ef_parser.h>

EF_BEGIN_DECLS

/* Base part of every converter; concrete converters append their state. */
typedef struct ef_conv {
  /* Resets the encoder state (designations, pending byte-order mark...). */
  void (*init)(struct ef_conv *conv);
  void (*destroy)(struct ef_conv *conv);
  /* Writes characters pulled from the parser into dst, never more than
   * dst_size bytes and never part of a character; returns the count. A
   * character that does not fit is given back to the parser. */
  size_t (*convert)(struct ef_conv *conv, unsigned char *dst, size_t dst_size,
                    ef_parser *parser);
  /* Hook for characters the encoding cannot hold, null after construction.
   * Returns the bytes written; sets *is_full (and writes nothing) when it
   * needs more than dst_size bytes. */
  size_t (*illegal_char)(struct ef_conv *conv, unsigned char *dst, size_t dst_size,
                         int *is_full, const ef_char *ch);
} ef_conv;

#ifdef __cplusplus
static_assert(offsetof(ef_conv, init) == 0, "ef_conv layout");
static_assert(offsetof(ef_conv, destroy) == sizeof(void *), "ef_conv layout");
static_assert(offsetof(ef_conv, convert) == 2 * sizeof(void *), "ef_conv layout");
static_assert(offsetof(ef_conv, illegal_char) == 3 * sizeof(void *), "ef_conv layout");
static_assert(sizeof(ef_conv) == 4 * sizeof(void *), "ef_conv layout");
#endif

EF_END_DECLS

#endif
