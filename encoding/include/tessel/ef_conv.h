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
  size_t (*convert)(struct ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser);
  /* Hook for characters the encoding cannot hold, null after construction.
   * Returns the bytes written; sets *is_full (and writes nothing) when it
   * needs more than dst_size bytes. */
  size_t (*illegal_char)(struct ef_conv *conv, unsigned char *dst, size_t dst_size, int *is_full,
                         const ef_char *ch);
} ef_conv;

/* Room that ef_conv_finish never needs more of. */
#define EF_CONV_FINISH_MAX 8

/* Ends the output of a converter that carries shift or designation state
 * (the ISO-2022-JP forms, ISO-2022-KR, ISO-2022-CN, HZ, compound text):
 * writes the bytes that bring the output back to its initial state (ESC ( B,
 * SI, ~}, ...) and puts the converter back into its initial state as init
 * does, so that the next output stands on its own and outputs can be
 * concatenated. Call it once the parser is exhausted. Returns the bytes
 * written: 0 when the output is in its initial state already or the
 * converter carries no such state (then nothing changes); (size_t)-1, with
 * nothing written or changed, when dst_size is smaller than the sequence
 * (EF_CONV_FINISH_MAX bytes always suffice). */
EF_EXPORT size_t ef_conv_finish(ef_conv *conv, unsigned char *dst, size_t dst_size);

#ifdef __cplusplus
static_assert(offsetof(ef_conv, init) == 0, "ef_conv layout");
static_assert(offsetof(ef_conv, destroy) == sizeof(void *), "ef_conv layout");
static_assert(offsetof(ef_conv, convert) == 2 * sizeof(void *), "ef_conv layout");
static_assert(offsetof(ef_conv, illegal_char) == 3 * sizeof(void *), "ef_conv layout");
static_assert(sizeof(ef_conv) == 4 * sizeof(void *), "ef_conv layout");
#endif

EF_END_DECLS

#endif
