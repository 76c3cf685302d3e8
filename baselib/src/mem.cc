// The debugging allocator: a registry of live blocks with the source location
// that allocated them, listed and freed by bl_mem_free_all().
#include <ombu/bl_mem.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {

// Kept apart from the block it describes. The file and func pointers are stored without copying,
// so the strings must outlive the record.
struct mem_record {
  void *ptr;
  uint32_t size;
  const char *file;
  int32_t line;
  const char *func;
  mem_record *next;
};

constexpr unsigned char kFill = 0xff;
mem_record *registry = nullptr;

// Returns the link that points at the record, not the record, so that bl_mem_remove() can unlink
// the head and later records alike.
mem_record **find(void *ptr) {
  for (mem_record **rec = &registry; *rec; rec = &(*rec)->next) {
    if ((*rec)->ptr == ptr) {
      return rec;
    }
  }
  return nullptr;
}

void list_all(const char *what) {
  for (mem_record *rec = registry; rec; rec = rec->next) {
    fprintf(stderr, "%p: ", static_cast<void *>(rec));
    fprintf(stderr, "%p(size %d , alloced at %s[l.%d in %s] is %s.\n", rec->ptr,
            static_cast<int>(rec->size), rec->func, rec->line, rec->file, what);
  }
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT void *bl_mem_malloc(size_t size, const char *file, int line, const char *func) {
  // The record holds the size in 32 bits.
  if (size > UINT32_MAX) {
    return nullptr;
  }
  // Allocated before the block, so that no block is handed out without a record.
  auto *rec = static_cast<mem_record *>(malloc(sizeof(mem_record)));
  if (!rec) {
    return nullptr;
  }
  void *ptr = malloc(size);
  if (!ptr) {
    free(rec);
    return nullptr;
  }
  memset(ptr, kFill, size);
  *rec = mem_record{ptr, static_cast<uint32_t>(size), file, line, func, registry};
  registry = rec;
  return ptr;
}

BL_EXPORT void *bl_mem_calloc(size_t number, size_t size, const char *file, int line,
                              const char *func) {
  if (number > UINT32_MAX || size > UINT32_MAX) {
    return nullptr;
  }
  uint32_t n = static_cast<uint32_t>(number), s = static_cast<uint32_t>(size);
  uint32_t total = n * s;
  // Dividing back detects a product that wrapped: 65536 * 65537 leaves 65536 in 32 bits, and 65536
  // / 65536 is 1, not 65537.
  if (n && s && (total == 0 || total / n != s)) {
    return nullptr;
  }
  // Without a file name the block is not registered, and bl_mem_free_all() will not see it.
  void *ptr = file ? bl_mem_malloc(total, file, line, func) : malloc(total);
  if (ptr) {
    memset(ptr, 0, total);
  }
  return ptr;
}

// A registered block always moves to a new one, recorded under the new location; if that fails the
// old block stays valid. An unregistered pointer goes to the plain realloc().
BL_EXPORT void *bl_mem_realloc(void *ptr, size_t size, const char *file, int line,
                               const char *func) {
  if (!ptr) {
    return bl_mem_malloc(size, file, line, func);
  }
  mem_record **rec = find(ptr);
  if (!rec) {
    return realloc(ptr, size);
  }
  uint32_t old_size = (*rec)->size;
  void *fresh = bl_mem_malloc(size, file, line, func);
  if (!fresh) {
    return nullptr;
  }
  memcpy(fresh, ptr, old_size < size ? old_size : size);
  bl_mem_free(ptr, file, line, func);
  return fresh;
}

// Takes the block off the registry without freeing it, but overwrites its contents, so nothing in
// it can be used afterwards.
BL_EXPORT void bl_mem_remove(void *ptr, const char *file, int line, const char *func) {
  if (!ptr) {
    return;
  }
  mem_record **link = find(ptr);
  if (!link) {
    return;
  }
  mem_record *rec = *link;
  *link = rec->next;
  memset(rec->ptr, kFill, rec->size);
  free(rec);
}

BL_EXPORT void bl_mem_free(void *ptr, const char *file, int line, const char *func) {
  // Has to come before free(), because it still writes to the block. Unregistered pointers pass
  // through and are simply freed.
  bl_mem_remove(ptr, file, line, func);
  free(ptr);
}

BL_EXPORT void bl_mem_dump_all(void) { list_all("allocated"); }

// Returns 1 when nothing was left and 0 when blocks had to be listed and freed; pointers to those
// blocks are invalid from then on.
BL_EXPORT int bl_mem_free_all(void) {
  if (!registry) {
    return 1;
  }
  list_all("not freed");
  while (registry) {
    mem_record *rec = registry;
    registry = rec->next;
    free(rec->ptr);
    free(rec);
  }
  return 0;
}

}  // extern "C"
