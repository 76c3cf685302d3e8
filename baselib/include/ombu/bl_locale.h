/* The process locale and the codeset it implies. */
#ifndef OMBU_BL_LOCALE_H
#define OMBU_BL_LOCALE_H

#include <ombu/bl_def.h>

BL_BEGIN_C

/* Sets LC_CTYPE: null only queries it, "" takes it from the environment.
 * 1 when the C library accepted it; otherwise the answers come from
 * LC_ALL / LC_CTYPE / LANG and the result is 0. */
BL_EXPORT int bl_locale_init(const char *locale);
BL_EXPORT int bl_locale_final(void);

BL_EXPORT const char *bl_get_locale(void);  /* or "C" */
BL_EXPORT const char *bl_get_lang(void);    /* or "en" */
BL_EXPORT const char *bl_get_country(void); /* or "US" */
BL_EXPORT const char *bl_get_codeset(void); /* never null */
/* The codeset of the Windows ANSI code page; "ISO8859-1" on platforms
 * without one. */
BL_EXPORT const char *bl_get_codeset_win32(void);

BL_END_C

#endif
