// Strings of cells: initialise, finalise, deep copy (overlap-safe) and compare.
#include <cellcore/vt_str.h>
#include <ombu/bl_mem.h>

#include <cstring>

#include "cell_bits.h"

using namespace cellcore;

extern "C" {

VT_EXPORT int vt_str_init(vt_char* str, unsigned int len) {
  for (unsigned int i = 0; i < len; i++) {
    // Whatever the cell held is overwritten without being freed, so cells in the multi form must
    // be finalised first.
    str[i].u64 = 0;
    str[i].ch.attr = SINGLE;
  }
  return 1;
}

VT_EXPORT vt_char* __vt_str_init(vt_char* buf, unsigned int len) {
  if (!buf) return nullptr;
  vt_str_init(buf, len);
  return buf;
}

VT_EXPORT vt_char* vt_str_new(unsigned int len) {
  // One cell at least, so that an empty string is a valid allocation too.
  auto* str = static_cast<vt_char*>(bl_malloc(sizeof(vt_char) * (len ? len : 1)));
  if (!str) return nullptr;
  vt_str_init(str, len);
  return str;
}

// Frees the arrays of multi-form cells but leaves the stale pointers in place; the cells must be
// initialised again before any further use.
VT_EXPORT int vt_str_final(vt_char* str, unsigned int len) {
  for (unsigned int i = 0; i < len; i++) {
    if (!is_single(&str[i])) bl_free(str[i].multi_ch);
  }
  return 1;
}

VT_EXPORT int vt_str_delete(vt_char* str, unsigned int len) {
  if (!str) return 1;
  vt_str_final(str, len);
  bl_free(str);
  return 1;
}

VT_EXPORT int vt_str_copy(vt_char* dst, const vt_char* src, unsigned int len) {
  if (len == 0 || dst == src) return 0;
  if (dst < src) {
    for (unsigned int i = 0; i < len; i++) vt_char_copy(&dst[i], &src[i]);
  } else {
    for (unsigned int i = len; i > 0; i--) vt_char_copy(&dst[i - 1], &src[i - 1]);
  }
  return 1;
}

VT_EXPORT unsigned int vt_str_cols(const vt_char* str, unsigned int len) {
  return str_cols(str, len);
}

// Compares raw bytes, including array pointers, so a cell with combining characters differs from
// its own deep copy. Use vt_str_bytes_equal to compare codes.
VT_EXPORT int vt_str_equal(const vt_char* a, const vt_char* b, unsigned int len) {
  return len == 0 || std::memcmp(a, b, sizeof(vt_char) * len) == 0;
}

VT_EXPORT int vt_str_bytes_equal(const vt_char* a, const vt_char* b, unsigned int len) {
  for (unsigned int i = 0; i < len; i++) {
    if (!vt_char_code_equal(&a[i], &b[i])) return 0;
  }
  return 1;
}

}  // extern "C"
