/* Diagnostic messages: plain, "DEBUG: ", "WARN: " and "ERROR: " lines to
 * standard error or to the log file. */
#ifndef OMBU_BL_DEBUG_H
#define OMBU_BL_DEBUG_H

#include <ombu/bl_def.h>

BL_BEGIN_C

#if defined(__GNUC__)
#define BL_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define BL_PRINTF_LIKE(f, a)
#endif

/* Each returns what the C library's formatted output returned for the
 * message body (prefix and line header not counted). */
BL_EXPORT int bl_msg_printf(const char *format, ...) BL_PRINTF_LIKE(1, 2);
BL_EXPORT int bl_debug_printf(const char *format, ...) BL_PRINTF_LIKE(1, 2);
BL_EXPORT int bl_warn_printf(const char *format, ...) BL_PRINTF_LIKE(1, 2);
/* "ERROR(<strerror(errno)>): " when errno is set, "ERROR: " otherwise. */
BL_EXPORT int bl_error_printf(const char *format, ...) BL_PRINTF_LIKE(1, 2);

/* A non-empty name sends messages to bl_get_user_rc_path(name); null or ""
 * sends them back to standard error. Returns 1. */
BL_EXPORT int bl_set_msg_log_file_name(const char *name);

BL_END_C

#endif
