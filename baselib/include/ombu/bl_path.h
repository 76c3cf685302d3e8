/* The home directory, per-user and system configuration paths, path form
 * conversion and connection URIs. */
#ifndef OMBU_BL_PATH_H
#define OMBU_BL_PATH_H

#include <stddef.h>
#include <ombu/bl_def.h>

BL_BEGIN_C

/* $HOME when set and non-empty, else null. */
BL_EXPORT const char *bl_get_home_dir(void);

/* Stores the pointer (not a copy). Returns 1. */
BL_EXPORT int bl_set_sys_conf_dir(const char *dir);
/* New heap string "<sys conf dir>/<name>", or null. */
BL_EXPORT char *bl_get_sys_rc_path(const char *name);
/* New heap string: ~/.config/<name> when name has a "/" and its directory
 * exists there, else ~/.<name>; null without a home directory. */
BL_EXPORT char *bl_get_user_rc_path(const char *name);

/* 0 with the converted path in buffer, negative on failure. */
BL_EXPORT int bl_conv_to_win32_path(const char *path, char *buffer, size_t buffer_size);
BL_EXPORT int bl_conv_to_posix_path(const char *path, char *buffer, size_t buffer_size);

/* Splits [proto://][user@]host[:port][:encoding][/path] in place; every
 * result pointer is optional and points into uri. 0 when uri is null. */
BL_EXPORT int bl_parse_uri(char **proto, char **user, char **host, char **port, char **path,
                           char **encoding, char *uri);

BL_END_C

#endif
