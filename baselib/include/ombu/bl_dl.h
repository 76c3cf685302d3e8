/* Loading modules by directory and base name. */
#ifndef OMBU_BL_DL_H
#define OMBU_BL_DL_H

#include <ombu/bl_def.h>

BL_BEGIN_C

typedef void *bl_dl_handle_t;

/* dirpath is a prefix ending in "/" or "" for the default search path; name
 * is the base name. Tries dirpath + "lib" + name + ".so", then
 * dirpath + name + ".so". Null when neither loads. */
BL_EXPORT bl_dl_handle_t bl_dl_open(const char *dirpath, const char *name);
/* Non-zero on success. */
BL_EXPORT int bl_dl_close(bl_dl_handle_t handle);
BL_EXPORT void *bl_dl_func_symbol(bl_dl_handle_t handle, const char *symbol);
/* 1 when the name is at least four characters long and ends with ".so". */
BL_EXPORT int bl_dl_is_module(const char *name);
/* Keeps the handle until bl_dl_close_all(); a handle already listed is
 * closed once at once. 0 when the list cannot grow. */
BL_EXPORT int bl_dl_close_at_exit(bl_dl_handle_t handle);
/* Closes every listed handle, newest first. */
BL_EXPORT void bl_dl_close_all(void);

BL_END_C

#endif
