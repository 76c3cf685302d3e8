// Loading modules by directory and base name, and the list of modules closed
// together at exit.
#include <ombu/bl_dl.h>
#include <ombu/bl_path.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {

constexpr const char kPrefix[] = "lib";
constexpr const char kSuffix[] = ".so";
constexpr size_t kMaxPath = 260;

bl_dl_handle_t *exit_handles = nullptr;
unsigned int num_exit_handles = 0;

bl_dl_handle_t load(const char *dirpath, const char *prefix, const char *name) {
  char path[kMaxPath + 1];
  char native[kMaxPath + 1];
  int n = snprintf(path, sizeof(path), "%s%s%s%s", dirpath, prefix, name, kSuffix);
  if (n < 0 || static_cast<size_t>(n) >= sizeof(path)) {
    return nullptr;
  }
  if (bl_conv_to_win32_path(path, native, sizeof(native)) != 0) {
    return nullptr;
  }
  return dlopen(native, RTLD_LAZY);
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

// The platform's loader never searches the working directory implicitly, so
// there is nothing to remove from the search path before the first load.
BL_EXPORT bl_dl_handle_t bl_dl_open(const char *dirpath, const char *name) {
  if (!dirpath || !name) {
    return nullptr;
  }
  bl_dl_handle_t handle = load(dirpath, kPrefix, name);
  if (handle) {
    return handle;
  }
  return load(dirpath, "", name);
}

BL_EXPORT int bl_dl_close(bl_dl_handle_t handle) { return dlclose(handle) == 0; }

BL_EXPORT void *bl_dl_func_symbol(bl_dl_handle_t handle, const char *symbol) {
  return dlsym(handle, symbol);
}

BL_EXPORT int bl_dl_is_module(const char *name) {
  if (!name) {
    return 0;
  }
  size_t len = strlen(name);
  size_t suffix_len = sizeof(kSuffix) - 1;
  return len >= 4 && strcmp(name + len - suffix_len, kSuffix) == 0;
}

BL_EXPORT int bl_dl_close_at_exit(bl_dl_handle_t handle) {
  auto *grown = static_cast<bl_dl_handle_t *>(
      realloc(exit_handles, sizeof(bl_dl_handle_t) * (num_exit_handles + 1)));
  if (!grown) {
    return 0;
  }
  exit_handles = grown;
  for (unsigned int i = 0; i < num_exit_handles; i++) {
    if (exit_handles[i] == handle) {
      // Listed already: release the extra open now.
      dlclose(handle);
      return 1;
    }
  }
  exit_handles[num_exit_handles++] = handle;
  return 1;
}

BL_EXPORT void bl_dl_close_all(void) {
  while (num_exit_handles > 0) {
    dlclose(exit_handles[--num_exit_handles]);
  }
  free(exit_handles);
  exit_handles = nullptr;
}

}  // extern "C"
