// The host's side of the otlayout plug-in for the tests: loads the built
// module by file name, as a host does, and reads font files into heap blocks.
#ifndef OTLAYOUT_TESTS_PLUGIN_HOST_H
#define OTLAYOUT_TESTS_PLUGIN_HOST_H

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "otlayout.h"

namespace otlayout_test {

constexpr const char *kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kLohitDeva =
    "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
// The core's default feature list.
constexpr const char *kDefaultFeatures = "liga,clig,dlig,hlig,rlig";

struct plugin {
  otlayout_open_func_t open = nullptr;
  otlayout_close_func_t close = nullptr;
  otlayout_convert_text_to_glyphs_func_t convert = nullptr;
};

// The module stays loaded for the whole test program, as in a host.
inline const plugin &load_plugin() {
  static plugin p = [] {
    plugin r;
    void *handle = dlopen(OTLAYOUT_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      fprintf(stderr, "cannot load %s: %s\n", OTLAYOUT_MODULE, dlerror());
      return r;
    }
    r.open = reinterpret_cast<otlayout_open_func_t>(dlsym(handle, "otlayout_open"));
    r.close = reinterpret_cast<otlayout_close_func_t>(dlsym(handle, "otlayout_close"));
    r.convert = reinterpret_cast<otlayout_convert_text_to_glyphs_func_t>(
        dlsym(handle, "otlayout_convert_text_to_glyphs"));
    return r;
  }();
  return p;
}

inline std::vector<uint8_t> read_file(const char *path) {
  std::vector<uint8_t> bytes;
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) {
    fprintf(stderr, "cannot read %s (fonts come from tools/packages.txt)\n", path);
    return bytes;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(fp);
  return bytes;
}

// A heap copy of `bytes`, as the plug-in takes ownership of a heap block.
inline void *heap_block(const std::vector<uint8_t> &bytes) {
  void *block = malloc(bytes.empty() ? 1 : bytes.size());
  if (block != nullptr && !bytes.empty()) memcpy(block, bytes.data(), bytes.size());
  return block;
}

inline void *open_font_file(const char *path) {
  std::vector<uint8_t> bytes = read_file(path);
  if (bytes.empty() || load_plugin().open == nullptr) return nullptr;
  return load_plugin().open(heap_block(bytes), uint32_t(bytes.size()));
}

// An open font closed at the end of the scope.
struct font {
  void *handle;
  explicit font(const char *path) : handle(open_font_file(path)) {}
  ~font() {
    if (handle != nullptr) load_plugin().close(handle);
  }
  font(const font &) = delete;
  font &operator=(const font &) = delete;
};

}  // namespace otlayout_test

#endif
