// Temporary change of the effective user and group ids.
#include <ombu/bl_privilege.h>

#include <unistd.h>

namespace ombu {
namespace {
// Switches the effective user and group ids and puts them back, with a saved id and a flag for
// each of the two. While a change is in force, a further change returns 1 without applying its id,
// so changes do not nest and the first saved id is the one restored. A failed restore keeps its
// flag and can be tried again.
uid_t saved_euid;
bool euid_changed = false;
gid_t saved_egid;
bool egid_changed = false;
}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_priv_change_euid(uid_t uid) {
  if (euid_changed) {
    return 1;
  }
  uid_t current = geteuid();
  if (seteuid(uid) != 0) {
    return 0;
  }
  saved_euid = current;
  euid_changed = true;
  return 1;
}

BL_EXPORT int bl_priv_restore_euid(void) {
  if (!euid_changed) {
    return 1;
  }
  if (seteuid(saved_euid) != 0) {
    return 0;
  }
  euid_changed = false;
  return 1;
}

BL_EXPORT int bl_priv_change_egid(gid_t gid) {
  if (egid_changed) {
    return 1;
  }
  gid_t current = getegid();
  if (setegid(gid) != 0) {
    return 0;
  }
  saved_egid = current;
  egid_changed = true;
  return 1;
}

BL_EXPORT int bl_priv_restore_egid(void) {
  if (!egid_changed) {
    return 1;
  }
  if (setegid(saved_egid) != 0) {
    return 0;
  }
  egid_changed = false;
  return 1;
}

}  // extern "C"
