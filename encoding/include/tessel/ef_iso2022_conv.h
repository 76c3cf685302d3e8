/* The ISO 2022 converter record shared by the encoders of the family (EUC,
 * ISO-2022-JP/KR/CN, compound text, ISO 8859), and the illegal-character
 * hook that writes a character under a temporary designation. */
#ifndef TESSEL_EF_ISO2022_CONV_H
#define TESSEL_EF_ISO2022_CONV_H

#include <stddef.h>
#include <stdint.h>

#include <tessel/ef_char.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

/* What the converter has designated (g0..g3, ef_charset values or
 * CS_UNKNOWN) and invoked (gl, gr point at one of the slots, or are null)
 * in its output stream. */
typedef struct ef_iso2022_conv {
  ef_conv conv;

  int32_t *gl;
  int32_t *gr;
  int32_t g0;
  int32_t g1;
  int32_t g2;
  int32_t g3;
} ef_iso2022_conv;

/* illegal_char hook for converters with the layout above: writes a
 * character of an ISO 2022 set with a designation of its own and then
 * restores the converter's designations and invocation. Returns the bytes
 * written (0 for a set that cannot be designated); sets *is_full and
 * writes nothing when the whole sequence does not fit. */
EF_EXPORT size_t ef_iso2022_illegal_char(ef_conv *conv, unsigned char *dst, size_t dst_size,
                                         int *is_full, const ef_char *ch);

EF_END_DECLS

#endif
