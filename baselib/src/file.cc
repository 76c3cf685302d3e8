// Line reader around a C stream, advisory locks, close-on-exec and creation
// of the directories of a file path.
#include <ombu/bl_file.h>
#include <ombu/bl_debug.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {
constexpr size_t kLineGrowth = 512;
}
}  // namespace ombu

using namespace ombu;

extern "C" {

// The buffer starts out null with size 0, so the first line read allocates it.
BL_EXPORT bl_file_t *bl_file_new(FILE *fp) {
  if (!fp) {
    return nullptr;
  }
  auto *file = static_cast<bl_file_t *>(malloc(sizeof(bl_file_t)));
  if (file) {
    *file = bl_file_t{fp, nullptr, 0};
  }
  return file;
}

// Frees the reader and its line buffer but leaves the stream open; bl_file_close() ends both.
BL_EXPORT int bl_file_delete(bl_file_t *file) {
  free(file->buffer);
  free(file);
  return 1;
}

BL_EXPORT bl_file_t *bl_file_open(const char *file_path, const char *mode) {
  FILE *fp = fopen(file_path, mode);
  if (!fp) {
    return nullptr;
  }
  bl_file_t *file = bl_file_new(fp);
  if (!file) {
    fclose(fp);
  }
  return file;
}

BL_EXPORT int bl_file_close(bl_file_t *file) {
  fclose(file->file);
  return bl_file_delete(file);
}

// Returns the reader's own buffer, which the next call overwrites and may move. The length counts
// the line feed, or the zero byte that ends a last line without one: "a\nb" gives two lines of
// length 2. No zero byte follows a line feed. Null means end of file or no memory.
BL_EXPORT char *bl_file_get_line(bl_file_t *file, size_t *len) {
  // Reading one character ahead keeps a file that ends in a line feed from yielding an extra empty
  // line.
  int c = fgetc(file->file);
  if (c == EOF) {
    return nullptr;
  }
  size_t n = 0;
  for (;;) {
    // Checked before each store, so the closing zero byte has room too.
    if (n == file->buf_size) {
      auto *grown = static_cast<char *>(realloc(file->buffer, file->buf_size + kLineGrowth));
      if (!grown) {
        return nullptr;
      }
      file->buffer = grown;
      file->buf_size += kLineGrowth;
    }
    if (c == EOF) {
      file->buffer[n++] = '\0';
      break;
    }
    file->buffer[n++] = static_cast<char>(c);
    if (c == '\n') {
      break;
    }
    c = fgetc(file->file);
  }
  *len = n;
  return file->buffer;
}

BL_EXPORT int bl_file_lock(int fd) {
  int ret;
  // A signal can interrupt the wait for the lock; only that error is retried.
  while ((ret = flock(fd, LOCK_EX)) == -1 && errno == EINTR) {
  }
  return ret == 0;
}

BL_EXPORT int bl_file_unlock(int fd) { return flock(fd, LOCK_UN) == 0; }

BL_EXPORT int bl_file_set_cloexec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags == -1) {
    return 0;
  }
  return (flags & FD_CLOEXEC) || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != -1;
}

BL_EXPORT int bl_file_unset_cloexec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags == -1) {
    return 0;
  }
  return !(flags & FD_CLOEXEC) || fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != -1;
}

// Cuts the path at each slash in turn, so the string must be writable; it is whole again on
// return. For "/a/b/c" it makes "/a" and "/a/b", taking the last part as the file's name.
BL_EXPORT int bl_mkdir_for_file(char *file_path, mode_t mode) {
  if (!file_path || !*file_path) {
    return 1;
  }
  for (char *p = file_path + 1; *p; p++) {
    if (*p != '/') {
      continue;
    }
    *p = '\0';
    struct stat st;
    if (stat(file_path, &st) != 0 && errno == ENOENT && mkdir(file_path, mode) != 0) {
      // Reported while the path is still cut, so that the message names the directory that failed.
      bl_error_printf("Failed to mkdir %s\n", file_path);
      *p = '/';
      return 0;
    }
    *p = '/';
  }
  return 1;
}

BL_EXPORT FILE *bl_fopen_with_mkdir(const char *file_path, const char *mode) {
  FILE *fp = fopen(file_path, mode);
  if (fp) {
    return fp;
  }
  // bl_mkdir_for_file() writes into its argument, so it gets a copy.
  char *copy = strdup(file_path);
  if (!copy) {
    return nullptr;
  }
  int made = bl_mkdir_for_file(copy, 0700);
  free(copy);
  return made ? fopen(file_path, mode) : nullptr;
}

}  // extern "C"
