// Saving the canvas: SDL2 writes the BMP into memory, and the bytes go to a
// temporary file beside the target that replaces it only once it is whole
// and flushed, so a full disk or a failed write never leaves a truncated
// picture in place of an old one.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

  std::string target = path;
  std::string tmp = target + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return fail(std::string("cannot write ") + target + ": " + strerror(errno));
  // The new file gets the old one's permissions, or the usual ones.
  struct stat st;
  mode_t mode;
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 &&
            write_all(fd, bmp.data(), static_cast<size_t>(size)) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), path) != 0) {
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
