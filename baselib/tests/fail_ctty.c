/* Preloaded by a test: makes the ioctl that sets the controlling terminal
 * fail, everything else goes to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void *arg = va_arg(ap, void *);
  va_end(ap);
  if (request == TIOCSCTTY) {
    errno = EPERM;
    return -1;
  }
  static int (*real)(int, unsigned long, ...);
  if (!real) {
    real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  }
  return real(fd, request, arg);
}
