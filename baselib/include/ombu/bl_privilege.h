/* Temporary change of the effective user and group. */
#ifndef OMBU_BL_PRIVILEGE_H
#define OMBU_BL_PRIVILEGE_H

#include <sys/types.h>
#include <ombu/bl_def.h>

BL_BEGIN_C

/* While a change is in force a second change does nothing and returns 1;
 * the restore goes back to the id saved by the first. 0 when refused. */
BL_EXPORT int bl_priv_change_euid(uid_t uid);
BL_EXPORT int bl_priv_restore_euid(void);
BL_EXPORT int bl_priv_change_egid(gid_t gid);
BL_EXPORT int bl_priv_restore_egid(void);

BL_END_C

#endif
