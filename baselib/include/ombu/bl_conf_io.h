/* Reading configuration files line by line, and rewriting one in place while
 * keeping its comments and line order. */
#ifndef OMBU_BL_CONF_IO_H
#define OMBU_BL_CONF_IO_H

#include <stdio.h>
#include <ombu/bl_def.h>
#include <ombu/bl_file.h>

BL_BEGIN_C

typedef struct bl_conf_write {
  FILE *to;
  char **lines;        /* heap copies, without line feeds */
  unsigned int scale;  /* capacity in units of 128 lines */
  unsigned int num;    /* line count */
  /* Where the new text is written before it replaces the file. */
  char *path;
  char *tmp_path;
  int lock_fd;
} bl_conf_write_t;

/* 1 with the next key and value (pointing into the reader's line buffer,
 * valid until the next call), 0 at end of file. */
BL_EXPORT int bl_conf_io_read(bl_file_t *from, char **key, char **value);

/* Reads the file's lines and takes the exclusive lock that serialises
 * rewriters; null when the file cannot be written. */
BL_EXPORT bl_conf_write_t *bl_conf_write_open(const char *name);
/* Replaces the key's line or appends one. 0 for a null key or when memory
 * runs out. A null value counts as "". */
BL_EXPORT int bl_conf_io_write(bl_conf_write_t *conf, const char *key, const char *value);
/* Replaces the file with the new lines at once and releases the lock.
 * Returns 1, or 0 when the new text could not be stored (the old file is
 * then left as it was). */
BL_EXPORT int bl_conf_write_close(bl_conf_write_t *conf);

BL_END_C

#endif
