/* Mapping characters between charsets through UCS-4. Every charset of the
 * mapping table maps to and from UCS-4; the large code tables live in the
 * table modules (tessel_8bits, tessel_jajp, tessel_zh, tessel_kokr), loaded
 * on first use. A missing module or symbol makes only its mappings fail.
 * The mapping functions return 1 with *dst filled, or 0. */
#ifndef TESSEL_EF_UCS4_MAP_H
#define TESSEL_EF_UCS4_MAP_H

#include <stddef.h>
#include <stdint.h>

#include <tessel/ef_char.h>
#include <tessel/ef_def.h>

EF_BEGIN_DECLS

/* Signatures of the per-charset mapping functions (those of the table
 * modules have the same). A to-UCS-4 function takes the low 16 bits of the
 * character's code. */
typedef int (*ef_map_ucs4_to_func_t)(ef_char *dst, uint32_t ucs4);
typedef int (*ef_map_to_ucs4_func_t)(ef_char *dst, uint16_t code);

/* src to UCS-4 (a UCS-4 source is copied); JIS X 0201 Roman gives printable
 * ASCII as US_ASCII. */
EF_EXPORT int ef_map_to_ucs4(ef_char *dst, const ef_char *src);

/* A code point to the given charset. */
EF_EXPORT int ef_map_ucs4_to_cs(ef_char *dst, uint32_t ucs4, ef_charset cs);

/* Tries the first `count` functions in order until one succeeds. */
EF_EXPORT int ef_map_ucs4_to_with_funcs(ef_char *dst, uint32_t ucs4,
                                        const ef_map_ucs4_to_func_t *funcs, size_t count);

/* A code point to the first charset of the mapping table that holds it. */
EF_EXPORT int ef_map_ucs4_to(ef_char *dst, uint32_t ucs4);

/* The same, restricted to ISO 2022 sets. */
EF_EXPORT int ef_map_ucs4_to_iso2022cs(ef_char *dst, uint32_t ucs4);

/* src through UCS-4 to the charset cs. */
EF_EXPORT int ef_map_via_ucs(ef_char *dst, const ef_char *src, ef_charset cs);

/* A code point to the sets preferred in the current locale (chosen once per
 * process from its language and country), falling back to ef_map_ucs4_to. */
EF_EXPORT int ef_map_locale_ucs4_to(ef_char *dst, uint32_t ucs4);

/* Indic code points to the ISCII set of their Unicode block. */
EF_EXPORT int ef_map_ucs4_to_iscii(ef_char *dst, uint32_t ucs4);

/* A Johab character to UHC (any Johab character, not only syllables). */
EF_EXPORT int ef_map_johab_to_uhc(ef_char *dst, const ef_char *src);

/* A UHC character in the KS C 5601 area (both bytes 0xA1..0xFE) to
 * KSC5601_1987 (7-bit bytes). */
EF_EXPORT int ef_map_uhc_to_ksc5601_1987(ef_char *dst, const ef_char *src);

/* The first table module of this process that could not be loaded, or null
 * while every module asked for has loaded. When tried is not null, *tried
 * is the directories searched for it as text ("DIR, DIR and the default
 * library path"), or null with the result. Both strings are the library's
 * own. A program that lost characters can tell a missing module from
 * characters the target cannot hold. */
EF_EXPORT const char *ef_map_unloaded_module(const char **tried);

EF_END_DECLS

#endif
