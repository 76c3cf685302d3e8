// Where libcellcore looks for the modules it loads by name: the one list of
// directories, in the order they are tried, and the loop that tries them.
//
// The order is: the configured install directory (QUILLON_PLUGIN_DIR, the
// build's ${libdir}/quillon/), then the system's fixed plug-in directory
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
#include <ombu/bl_dl.h>

#include <cstddef>
#include <cstring>

#ifndef QUILLON_PLUGIN_DIR
#define QUILLON_PLUGIN_DIR "/lib/quillon/"
#endif

namespace cellcore {

constexpr const char* kSystemModuleDir = "/lib/quillon/";

struct module_dir_list {
  const char* dirs[3];
  size_t size;
};

// The directories in the order they are tried, each once.
inline module_dir_list module_dirs() {
  module_dir_list l{{QUILLON_PLUGIN_DIR, kSystemModuleDir, ""}, 3};
  if (std::strcmp(l.dirs[0], l.dirs[1]) == 0) {
    l.dirs[1] = l.dirs[2];
    l.size = 2;
  }
  return l;
}

// Opens the module from the first directory that has it; null when none
// does (bl_dl_open prints nothing; the caller reports what is missing).
inline bl_dl_handle_t open_module(const char* name) {
  module_dir_list l = module_dirs();
  for (size_t i = 0; i < l.size; i++) {
    if (bl_dl_handle_t h = bl_dl_open(l.dirs[i], name)) return h;
  }
  return nullptr;
}

}  // namespace cellcore
