// Saving the canvas: SDL2 writes the BMP into memory, and the bytes go to a
// temporary file beside the target that replaces it only once it is whole
// and flushed, so a full disk or a failed write never leaves a truncated
// picture in place of an old one.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plotter.h"

namespace plotraster {

namespace {

bool write_all(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool Plotter::save_bmp(const char *path, std::string *error) const {
  auto fail = [&](const std::string &what) {
    if (error) *error = what;
    return false;
  };
  if (!canvas_) return fail("no canvas");
  // Header, colour masks and pixels of a 32-bit BMP, with room to spare.
  std::vector<unsigned char> bmp(size_t(kWidth) * kHeight * 4 + 4096);
  SDL_RWops *rw = SDL_RWFromMem(bmp.data(), static_cast<int>(bmp.size()));
  if (!rw) return fail(std::string("cannot encode the picture: ") + SDL_GetError());
  if (SDL_SaveBMP_RW(canvas_, rw, 0) != 0) {
    std::string e = SDL_GetError();
    SDL_RWclose(rw);
    return fail("cannot encode the picture: " + e);
  }
  Sint64 size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  if (size <= 0) return fail("cannot encode the picture");

  // A symbolic link stays, and the file it names is replaced. Something that
  // is not a regular file (a pipe, a terminal, a device) cannot be replaced
  // by a rename and is written as it is; so is the file a dangling link
  // names, which holds no old picture.
  std::string target = path;
  struct stat st;
  const bool exists = stat(path, &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    return fail("cannot write " + target + ": " + strerror(EISDIR));
  struct stat lst;
  const bool link = lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode);
  if ((exists && !S_ISREG(st.st_mode)) || (link && !exists)) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot write " + target + ": " + strerror(errno));
    bool ok = write_all(fd, bmp.data(), static_cast<size_t>(size));
    int err = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) return fail("cannot write " + target + ": " + strerror(err));
    return true;
  }
  std::string real = path;
  if (link) {
    char *r = realpath(path, nullptr);
    if (!r) return fail("cannot write " + target + ": " + strerror(errno));
    real = r;
    free(r);
  }
  // A file the user may not write to is not replaced, although the folder
  // would allow the rename.
  if (exists) {
    int probe = open(real.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return fail("cannot write " + target + ": " + strerror(errno));
    close(probe);
  }
  std::string tmp = real + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return fail("cannot write " + target + ": " + strerror(errno));
  // The new file gets the old one's permissions and, where allowed, its
  // owner; else the usual permissions.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
    // Fails unless privileged, which is no error: the file is then ours.
    (void)!fchown(fd, st.st_uid, st.st_gid);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, bmp.data(), static_cast<size_t>(size)) &&
            fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), real.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    return fail("cannot write " + target + ": " + strerror(err));
  }
  return true;
}

}  // namespace plotraster
