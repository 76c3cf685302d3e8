/* Login records: none are written on this platform. */
#ifndef OMBU_BL_UTMP_H
#define OMBU_BL_UTMP_H

#include <ombu/bl_def.h>

BL_BEGIN_C

typedef struct bl_utmp *bl_utmp_t;

/* Always null here. */
BL_EXPORT bl_utmp_t bl_utmp_new(const char *tty, const char *host, int pty_fd);
/* Returns 1. */
BL_EXPORT int bl_utmp_delete(bl_utmp_t utmp);

BL_END_C

#endif
