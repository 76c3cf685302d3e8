// Opens a charset table module of the build tree by its file name (through
// the default search path) and resolves its mapping functions.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <string>

#include <tessel/ef_char.h>

using to_ucs4_fn = int (*)(ef_char*, uint16_t);
using from_ucs4_fn = int (*)(ef_char*, uint32_t);
using char_map_fn = int (*)(ef_char*, const ef_char*);

inline void* table_module(const std::string& name) {
  static std::map<std::string, void*> handles;
  auto it = handles.find(name);
  if (it != handles.end()) return it->second;
  void* h = dlopen(("lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
  handles[name] = h;
  return h;
}

template <class F>
F table_symbol(const std::string& module, const std::string& symbol) {
  void* h = table_module(module);
  return h ? reinterpret_cast<F>(dlsym(h, symbol.c_str())) : nullptr;
}
