/* Heap allocation with an optional registry of live blocks.
 *
 * Code of the system allocates through bl_malloc(), bl_calloc(),
 * bl_realloc(), bl_free() and bl_strdup(). When built with QUILLON_MEM_DEBUG
 * these go through the bl_mem_* functions with the caller's file, line and
 * function, so that bl_mem_free_all() lists the leaks; otherwise they are the
 * plain C allocator. */
#ifndef OMBU_BL_MEM_H
#define OMBU_BL_MEM_H

#include <stddef.h>
#include <stdlib.h>
#include <ombu/bl_def.h>

BL_BEGIN_C

/* Registered block filled with 0xFF, or null. */
BL_EXPORT void *bl_mem_malloc(size_t size, const char *file, int line, const char *func);
/* Zeroed block; registered only when file is non-null. Null on overflow. */
BL_EXPORT void *bl_mem_calloc(size_t number, size_t size, const char *file, int line,
                              const char *func);
BL_EXPORT void *bl_mem_realloc(void *ptr, size_t size, const char *file, int line,
                               const char *func);
BL_EXPORT void bl_mem_free(void *ptr, const char *file, int line, const char *func);
/* Takes a block out of the registry without freeing it. */
BL_EXPORT void bl_mem_remove(void *ptr, const char *file, int line, const char *func);
/* Lists every live registered block on standard error. */
BL_EXPORT void bl_mem_dump_all(void);
/* 1 when the registry was empty; else lists and frees the leftovers, 0. */
BL_EXPORT int bl_mem_free_all(void);

BL_END_C

#if defined(QUILLON_MEM_DEBUG) && QUILLON_MEM_DEBUG
#define bl_malloc(size) bl_mem_malloc((size), __FILE__, __LINE__, __func__)
#define bl_calloc(number, size) bl_mem_calloc((number), (size), __FILE__, __LINE__, __func__)
#define bl_realloc(ptr, size) bl_mem_realloc((ptr), (size), __FILE__, __LINE__, __func__)
#define bl_free(ptr) bl_mem_free((ptr), __FILE__, __LINE__, __func__)
#define bl_strdup(str) bl_str_dup((str), __FILE__, __LINE__, __func__)
#else
#define bl_malloc(size) malloc(size)
#define bl_calloc(number, size) calloc((number), (size))
#define bl_realloc(ptr, size) realloc((ptr), (size))
#define bl_free(ptr) free(ptr)
#define bl_strdup(str) __bl_str_dup_plain(str)
#endif

#include <string.h>
/* Plain (unregistered) duplicate used by bl_strdup() in normal builds. */
static inline char *__bl_str_dup_plain(const char *str) {
  size_t len = strlen(str) + 1;
  char *p = (char *)malloc(len);
  return p ? (char *)memcpy(p, str, len) : (char *)0;
}

/* Needs bl_str_dup() from bl_str.h in debugging builds. */
#include <ombu/bl_str.h>

#endif
