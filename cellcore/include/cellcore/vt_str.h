/* Strings of cells: a pointer to `len` consecutive cells with a separate
 * length, on the heap, inside a line or on caller-provided storage. */
#ifndef CELLCORE_VT_STR_H
#define CELLCORE_VT_STR_H

#include <cellcore/vt_char.h>

VT_BEGIN_DECLS

/* Initialises `len` cells as null cells. */
VT_EXPORT int vt_str_init(vt_char *str, unsigned int len);
/* The same on caller storage; returns buf, or null when buf is null. */
VT_EXPORT vt_char *__vt_str_init(vt_char *buf, unsigned int len);
/* Scratch cells on the stack:  vt_char *s = vt_str_alloca(n); ... vt_str_final(s, n); */
#define vt_str_alloca(len) \
  __vt_str_init((vt_char *)__builtin_alloca(sizeof(vt_char) * (len)), (len))
VT_EXPORT vt_char *vt_str_new(unsigned int len);
/* Finalises the cells; their storage stays. */
VT_EXPORT int vt_str_final(vt_char *str, unsigned int len);
VT_EXPORT int vt_str_delete(vt_char *str, unsigned int len);
/* Deep copy of `len` cells; overlapping ranges are safe. 0 when len is 0 or
 * dst is src. */
VT_EXPORT int vt_str_copy(vt_char *dst, const vt_char *src, unsigned int len);
VT_EXPORT unsigned int vt_str_cols(const vt_char *str, unsigned int len);
VT_EXPORT int vt_str_equal(const vt_char *a, const vt_char *b, unsigned int len);
VT_EXPORT int vt_str_bytes_equal(const vt_char *a, const vt_char *b, unsigned int len);

VT_END_DECLS

#endif
