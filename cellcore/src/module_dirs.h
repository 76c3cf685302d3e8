// Where libcellcore looks for the modules it loads by name: the one list of
// directories, in the order they are tried, and the loop that tries them.
//
// The order is: the plug-in folder beside the installed libcellcore (so an
// install into any prefix, or a moved one, finds its own plug-ins), the
// configured install directory (QUILLON_PLUGIN_DIR, the build's
// ${libdir}/quillon/), then the system's fixed plug-in directory
// "/lib/quillon/", then the empty directory, which lets the platform search
// its default library path (how the build tree and the tests find them).
// A directory that appears twice is tried once.
//
// Usage from a plug-in that links libcellcore and libombu (for example to
// load its own table modules in the same order): link the CMake interface
// target `cellcore_readers`, which brings this folder's include path, and
//
//   #include "module_dirs.h"
//   bl_dl_handle_t h = cellcore::open_module("indtab_hindi");
//
// Everything here is inline over the exported bl_dl_open, so no new export
// is needed; QUILLON_PLUGIN_DIR is defined for every target the build
// declares. To add a directory (say one relative to the installed library),
// add it to module_dirs() and every loader follows.
#pragma once
#include <cellcore/vt_char.h>
#include <ombu/bl_dl.h>
#include <ombu_internal/module_dir.h>

#include <cstddef>
#include <cstring>
#include <string>

#ifndef QUILLON_PLUGIN_DIR
#define QUILLON_PLUGIN_DIR "/lib/quillon/"
#endif
#ifndef QUILLON_PLUGIN_SUBDIR
#define QUILLON_PLUGIN_SUBDIR "quillon/"
#endif

namespace cellcore {

constexpr const char* kSystemModuleDir = "/lib/quillon/";

struct module_dir_list {
  const char* dirs[4];
  size_t size;
};

// The plug-in folder beside the installed libcellcore (found from one of its
// own functions), so that a tree installed into any prefix, or moved, finds
// its own plug-ins first; empty when that path is unknown.
inline const char* installed_module_dir() {
  static const std::string dir =
      ombu::module_dir_beside(reinterpret_cast<const void*>(&vt_char_init), QUILLON_PLUGIN_SUBDIR);
  return dir.c_str();
}

// The directories in the order they are tried, each once; "" (the default
// search path) comes last.
inline module_dir_list module_dirs() {
  module_dir_list l{{}, 0};
  for (const char* d : {installed_module_dir(), QUILLON_PLUGIN_DIR, kSystemModuleDir}) {
    bool seen = !*d;
    for (size_t i = 0; i < l.size; i++) seen = seen || std::strcmp(l.dirs[i], d) == 0;
    if (!seen) l.dirs[l.size++] = d;
  }
  l.dirs[l.size++] = "";
  return l;
}

// The directories open_module tries, for a message: "A, B and the default
// library path".
inline std::string tried_dirs_text() {
  module_dir_list l = module_dirs();
  std::string s;
  for (size_t i = 0; i < l.size; i++) {
    if (!*l.dirs[i]) continue;
    s += l.dirs[i];
    s += i + 2 < l.size ? ", " : " and ";
  }
  return s + "the default library path";
}

// Opens the module from the first directory that has it; null when none
// does (bl_dl_open prints nothing; the caller reports what is missing,
// with tried_dirs_text()).
inline bl_dl_handle_t open_module(const char* name) {
  module_dir_list l = module_dirs();
  for (size_t i = 0; i < l.size; i++) {
    if (bl_dl_handle_t h = bl_dl_open(l.dirs[i], name)) return h;
  }
  return nullptr;
}

}  // namespace cellcore
