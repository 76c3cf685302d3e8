/* Starting a child on a new pseudo-terminal. */
#ifndef OMBU_BL_PTY_H
#define OMBU_BL_PTY_H

#include <sys/types.h>
#include <ombu/bl_def.h>

BL_BEGIN_C

/* Parent: the child's pid with both descriptors stored. Child: 0, with the
 * slave as its controlling terminal on 0, 1 and 2 (a child that cannot get
 * it exits with status 1). Failure: -1. */
BL_EXPORT pid_t bl_pty_fork(int *master, int *slave);
/* Returns 0. */
BL_EXPORT int bl_pty_close(int fd);
/* No pseudo-terminal helper on this platform: does nothing. */
BL_EXPORT void bl_pty_helper_set_flag(void);

BL_END_C

#endif
