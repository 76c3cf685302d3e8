// The place in the source that asked for a block, for internal helpers that
// allocate on their caller's behalf. Such a helper takes
// `ombu::mem_site site = ombu::mem_site::here()` as its last parameter, passes
// it on to the helpers it calls and allocates with ombu::calloc_at, so that
// the debugging allocator records the caller's file, line and function, not
// the helper's. Without QUILLON_MEM_DEBUG the site is empty and calloc_at is
// calloc.
#pragma once
#include <stdlib.h>

#include <ombu/bl_mem.h>

namespace ombu {

#if defined(QUILLON_MEM_DEBUG) && QUILLON_MEM_DEBUG
struct mem_site {
  const char *file;
  int line;
  const char *func;

  // As a default argument, the place of the call that omitted it.
  static constexpr mem_site here(const char *file = __builtin_FILE(), int line = __builtin_LINE(),
                                 const char *func = __builtin_FUNCTION()) {
    return mem_site{file, line, func};
  }
};

inline void *calloc_at(size_t number, size_t size, mem_site site) {
  return bl_mem_calloc(number, size, site.file, site.line, site.func);
}
#else
struct mem_site {
  static constexpr mem_site here() { return mem_site{}; }
};

inline void *calloc_at(size_t number, size_t size, mem_site) { return calloc(number, size); }
#endif

}  // namespace ombu
