// The folder of the installed library a module loader belongs to, so that
// modules installed beside it are found wherever the tree was installed or
// moved (a prefix given at install time, DESTDIR staging).
//
// Header-only and inline over dladdr, for libombu's sibling libraries: link
// the CMake interface target `ombu_internal`, then
//
//   static const std::string dir = ombu::module_dir_beside(&some_function, "tessel/");
//
// with the address of a function of the calling library. The result ends in
// '/', or is empty when the library's own path cannot be found.
#pragma once
#include <dlfcn.h>
#include <stdlib.h>

#include <string>

namespace ombu {

inline std::string module_dir_beside(const void *address_in_library, const char *subdir) {
  Dl_info info;
  if (!dladdr(address_in_library, &info) || !info.dli_fname || info.dli_fname[0] != '/') {
    return std::string();
  }
  std::string path = info.dli_fname;
  std::string dir = path.substr(0, path.rfind('/') + 1);
  // A library found through a relative run path is named like
  // ".../bin/../lib/libx.so": name its folder plainly, as messages show it.
  if (char *real = realpath(dir.c_str(), nullptr)) {
    dir = std::string(real) + (real[1] ? "/" : "");
    free(real);
  }
  return dir + subdir;
}

}  // namespace ombu
