/* Line reader around a C stream, advisory locks, close-on-exec and
 * directory creation. */
#ifndef OMBU_BL_FILE_H
#define OMBU_BL_FILE_H

#include <stddef.h>
#include <stdio.h>
#include <sys/types.h>
#include <ombu/bl_def.h>

BL_BEGIN_C

typedef struct bl_file {
  FILE *file;
  char *buffer;    /* line buffer, null until the first line */
  size_t buf_size; /* its capacity */
} bl_file_t;

BL_EXPORT bl_file_t *bl_file_new(FILE *fp);
/* Frees the reader; the stream stays open. Returns 1. */
BL_EXPORT int bl_file_delete(bl_file_t *file);
BL_EXPORT bl_file_t *bl_file_open(const char *file_path, const char *mode);
/* Closes the stream and frees the reader. Returns 1. */
BL_EXPORT int bl_file_close(bl_file_t *file);

/* The next line in the reader's buffer, null at end of file. *len receives
 * the bytes stored, counting the final line feed, or the zero byte stored in
 * its place when the stream ends without one. The buffer is not otherwise
 * terminated and is reused by the next call. */
BL_EXPORT char *bl_file_get_line(bl_file_t *file, size_t *len);

/* Exclusive advisory whole-file lock (blocking) and its release. */
BL_EXPORT int bl_file_lock(int fd);
BL_EXPORT int bl_file_unlock(int fd);

BL_EXPORT int bl_file_set_cloexec(int fd);
BL_EXPORT int bl_file_unset_cloexec(int fd);

/* Creates the missing directories of file_path (not its last component);
 * file_path is cut and restored while walking it. */
BL_EXPORT int bl_mkdir_for_file(char *file_path, mode_t mode);
/* fopen() that creates missing directories (mode 0700) and retries once. */
BL_EXPORT FILE *bl_fopen_with_mkdir(const char *file_path, const char *mode);

BL_END_C

#endif
