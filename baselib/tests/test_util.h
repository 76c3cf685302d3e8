// Scratch directories and a temporary home directory for the tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string make_temp_dir() {
  char tmpl[] = "/tmp/ombu-test-XXXXXX";
  const char *dir = mkdtemp(tmpl);
  return dir ? dir : "";
}

inline void remove_tree(const std::string &path) {
  if (path.rfind("/tmp/ombu-test-", 0) == 0) {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
}

// Points HOME at a fresh directory for the lifetime of the object.
struct TempHome {
  std::string path = make_temp_dir();
  std::string old;
  bool had_old;
  TempHome() {
    const char *h = getenv("HOME");
    had_old = h != nullptr;
    if (h) old = h;
    setenv("HOME", path.c_str(), 1);
  }
  ~TempHome() {
    if (had_old) {
      setenv("HOME", old.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    remove_tree(path);
  }
  void mkdir(const std::string &rel) const {
    std::string cmd = "mkdir -p '" + path + "/" + rel + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
};
