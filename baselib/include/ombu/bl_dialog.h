/* Questions to the user through a callback of the host. */
#ifndef OMBU_BL_DIALOG_H
#define OMBU_BL_DIALOG_H

#include <ombu/bl_def.h>

BL_BEGIN_C

/* Style 0: a yes/no question, yes answered with 1. */
#define BL_DIALOG_OKCANCEL 0
#define BL_DIALOG_ALERT 1

typedef int (*bl_dialog_func_t)(int style, const char *msg);

BL_EXPORT int bl_dialog_set_callback(bl_dialog_func_t callback);
/* The callback's answer; -1 (after printing the message) when there is no
 * callback or it answered -1. */
BL_EXPORT int bl_dialog(int style, const char *msg);

BL_END_C

#endif
