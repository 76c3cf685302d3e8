// Replacing a file's text through a temporary file beside it, or in place
// where that cannot be done.
#include "file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

void sync_directory_of(const char *path) {
  const char *slash = strrchr(path, '/');
  char *dir =
      slash ? strndup(path, static_cast<size_t>(slash - path) + (slash == path)) : strdup(".");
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

bool write_at(int fd, const char *text, size_t len, off_t at) {
  while (len > 0) {
    ssize_t n = pwrite(fd, text, len, at);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    text += n;
    len -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

bool rewrite_in_place(int fd, const char *text, size_t len) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    return false;
  }
  size_t old_len = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
  if (len > old_len) {
    // Grow first: a file that cannot take the new length keeps its old text.
    if (!write_at(fd, text + old_len, len - old_len, static_cast<off_t>(old_len)) ||
        fsync(fd) != 0) {
      if (ftruncate(fd, static_cast<off_t>(old_len)) != 0) {
        // The file keeps the old text followed by part of the new tail.
      }
      return false;
    }
  }
  if (!write_at(fd, text, len < old_len ? len : old_len, 0) || fsync(fd) != 0) {
    return false;
  }
  if (len < old_len) {
    return ftruncate(fd, static_cast<off_t>(len)) == 0 && fsync(fd) == 0;
  }
  return true;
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

char *write_target(const char *path) {
  char *cur = strdup(path);
  for (int hops = 0; cur; hops++) {
    struct stat st;
    if (lstat(cur, &st) != 0 || !S_ISLNK(st.st_mode)) {
      return cur;  // the file itself, or the name it is to be created under
    }
    if (hops == kMaxLinks) {
      free(cur);
      errno = ELOOP;
      return nullptr;
    }
    size_t cap = static_cast<size_t>(st.st_size) + 1;
    char *target = static_cast<char *>(malloc(cap));
    ssize_t n = target ? readlink(cur, target, cap) : -1;
    if (n <= 0 || static_cast<size_t>(n) >= cap) {  // unreadable, or changed meanwhile
      free(target);
      free(cur);
      return nullptr;
    }
    target[n] = '\0';
    const char *slash = strrchr(cur, '/');
    if (target[0] == '/' || !slash) {
      free(cur);
      cur = target;
      continue;
    }
    // A relative target is read from the link's own directory.
    size_t dir_len = static_cast<size_t>(slash - cur) + 1;
    char *next = static_cast<char *>(malloc(dir_len + static_cast<size_t>(n) + 1));
    if (next) {
      memcpy(next, cur, dir_len);
      memcpy(next + dir_len, target, static_cast<size_t>(n) + 1);
    }
    free(target);
    free(cur);
    cur = next;
  }
  return nullptr;
}

bool replace_contents(const char *path, int fd, const char *text, size_t len) {
  struct stat st;
  bool exists = (fd >= 0 ? fstat(fd, &st) : stat(path, &st)) == 0;
  if (!exists || st.st_nlink <= 1) {
    char *tmp_path;
    if (FILE *to = replacement_open(path, exists ? &st : nullptr, &tmp_path)) {
      return replacement_commit(to, tmp_path, path, fwrite(text, 1, len, to) == len);
    }
  }
  int own = -1;
  if (fd < 0 && (fd = own = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666)) < 0) {
    return false;
  }
  bool ok = rewrite_in_place(fd, text, len);
  if (own >= 0 && close(own) != 0) {
    ok = false;
  }
  return ok;
}

}  // namespace ombu
