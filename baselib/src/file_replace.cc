// Replacing a file whole through a temporary file beside it.
#include "file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {

void sync_directory_of(const char *path) {
  const char *slash = strrchr(path, '/');
  char *dir = slash ? strndup(path, static_cast<size_t>(slash - path) + (slash == path))
                    : strdup(".");
  if (!dir) {
    return;
  }
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  free(dir);
}

}  // namespace

FILE *replacement_open(const char *path, const struct stat *like, char **tmp_path) {
  size_t len = strlen(path) + sizeof(".XXXXXX");
  if (!(*tmp_path = static_cast<char *>(malloc(len)))) {
    return nullptr;
  }
  snprintf(*tmp_path, len, "%s.XXXXXX", path);
  int fd = mkostemp(*tmp_path, O_CLOEXEC);
  if (fd < 0) {
    free(*tmp_path);
    *tmp_path = nullptr;
    return nullptr;
  }
  if (like) {
    if (fchown(fd, like->st_uid, like->st_gid) != 0) {
      // Keeping the owner needs privileges; the file is the caller's then.
    }
    fchmod(fd, like->st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  FILE *to = fdopen(fd, "w");
  if (!to) {
    close(fd);
    unlink(*tmp_path);
    free(*tmp_path);
    *tmp_path = nullptr;
  }
  return to;
}

bool replacement_commit(FILE *to, char *tmp_path, const char *path, bool written) {
  bool ok = fflush(to) == 0 && written;
  ok = fsync(fileno(to)) == 0 && ok;
  ok = fclose(to) == 0 && ok;
  if (ok && rename(tmp_path, path) == 0) {
    sync_directory_of(path);
  } else {
    ok = false;
    unlink(tmp_path);
  }
  free(tmp_path);
  return ok;
}

}  // namespace ombu
