// Login records: this platform's terminals write none.
#include <ombu/bl_utmp.h>

extern "C" {

BL_EXPORT bl_utmp_t bl_utmp_new(const char *tty, const char *host, int pty_fd) { return nullptr; }

BL_EXPORT int bl_utmp_delete(bl_utmp_t utmp) { return 1; }

}  // extern "C"
