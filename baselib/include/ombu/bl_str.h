/* Small string helpers: bounded formatting, duplication, tab compression,
 * blank chopping, decimal parsing, counting, comparison, replacement and
 * escape decoding. */
#ifndef OMBU_BL_STR_H
#define OMBU_BL_STR_H

#include <stddef.h>
#include <string.h>
#include <ombu/bl_def.h>

BL_BEGIN_C

BL_EXPORT int bl_snprintf(char *buffer, size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

/* Registered copy made with bl_mem_malloc(), or null. */
BL_EXPORT char *bl_str_dup(const char *str, const char *file, int line, const char *func);

/* Copies src into dst and returns dst; null (no copy) when dst is null. */
BL_EXPORT char *__bl_str_copy(char *dst, const char *src);

/* Compresses runs of spaces that reach a tab stop into tabs. Returns the
 * number of bytes written; the output is not terminated. */
BL_EXPORT size_t bl_str_tabify(unsigned char *dst, size_t dst_len, const unsigned char *src,
                               size_t src_len, size_t tab_len);

/* Removes trailing spaces and tabs in place; returns str. */
BL_EXPORT char *bl_str_chop_spaces(char *str);

/* 1 with the value stored, or 0 with nothing stored. */
BL_EXPORT int bl_str_n_to_uint(unsigned int *i, const char *s, size_t n);
BL_EXPORT int bl_str_n_to_int(int *i, const char *s, size_t n);
BL_EXPORT int bl_str_to_uint(unsigned int *i, const char *s);
BL_EXPORT int bl_str_to_int(int *i, const char *s);

BL_EXPORT size_t bl_count_char_in_str(const char *str, char ch);

/* Null-safe strcmp(): equal pointers 0, only a null -1, only b null 1. */
BL_EXPORT int bl_compare_str(const char *str1, const char *str2);

/* New heap string with every occurrence of pattern replaced, or null when
 * the pattern does not occur (or memory runs out). pattern must be
 * non-empty. */
BL_EXPORT char *bl_str_replace(const char *str, const char *pattern, const char *replacement);

/* New heap string with \n \r \t \e \xHH and ^X escapes decoded, or null. */
BL_EXPORT char *bl_str_unescape(const char *str);

BL_END_C

/* Duplicates a string into a stack buffer; null when str is null. */
#include <alloca.h>
#define bl_str_alloca_dup(str) \
  ((str) ? __bl_str_copy((char *)alloca(strlen(str) + 1), (str)) : (char *)0)

#endif
