/* Dispatch of child-exit notifications to any number of listeners. The
 * listeners run inside the SIGCHLD handler. */
#ifndef OMBU_BL_SIG_CHILD_H
#define OMBU_BL_SIG_CHILD_H

#include <sys/types.h>
#include <ombu/bl_def.h>

BL_BEGIN_C

typedef void (*bl_sig_child_func_t)(void *self, pid_t pid);

BL_EXPORT int bl_sig_child_init(void);
/* Drops every listener. */
BL_EXPORT int bl_sig_child_final(void);
/* Default disposition of SIGCHLD / the handler again (when initialised). */
BL_EXPORT int bl_sig_child_suspend(void);
BL_EXPORT int bl_sig_child_resume(void);

BL_EXPORT int bl_add_sig_child_listener(void *self, bl_sig_child_func_t exited);
/* 1 when a pair with both values was found and removed. */
BL_EXPORT int bl_remove_sig_child_listener(void *self, bl_sig_child_func_t exited);
/* Calls every listener with pid as if that child had exited. */
BL_EXPORT void bl_trigger_sig_child(pid_t pid);

BL_END_C

#endif
