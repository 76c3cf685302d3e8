/* Built as C11 with -m32 by layout_32bit.sh: the header's asserts take
 * their 32-bit figures, and the totals are restated here. */
#include <im/ui_im.h>

_Static_assert(sizeof(void *) == 4, "built for a 32-bit target");
_Static_assert(sizeof(ui_im) == 76, "ui_im on 32-bit targets");
_Static_assert(sizeof(ui_im_export_syms) == 14 * 4, "14 slots");
_Static_assert(sizeof(ui_im_event_listener) == 9 * 4, "9 members");
_Static_assert(sizeof(im_info) == 20, "im_info on 32-bit targets");
