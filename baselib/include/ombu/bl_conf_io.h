/* Reading configuration files line by line, and rewriting one in place while
 * keeping its comments and line order. */
#ifndef OMBU_BL_CONF_IO_H
#define OMBU_BL_CONF_IO_H

#include <stdio.h>
#include <ombu/bl_def.h>
#include <ombu/bl_file.h>

BL_BEGIN_C

typedef struct bl_conf_write {
  FILE *to;           /* gathers the new text in memory until the close */
  char **lines;       /* heap copies, without line feeds */
  unsigned int scale; /* capacity in units of 128 lines */
  unsigned int num;   /* line count */
  char *path;         /* the file rewritten (symbolic links followed) */
  char *text;         /* the memory behind `to` */
  int lock_fd;        /* the file, open and locked */
  size_t text_len;
} bl_conf_write_t;

/* 1 with the next key and value (pointing into the reader's line buffer,
 * valid until the next call), 0 at end of file. */
BL_EXPORT int bl_conf_io_read(bl_file_t *from, char **key, char **value);

/* Reads the file's lines and takes the exclusive lock that serialises
 * rewriters (creating the file and its folders when missing); null when the
 * file cannot be opened for writing. Nothing is written until the close. */
BL_EXPORT bl_conf_write_t *bl_conf_write_open(const char *name);
/* Replaces the key's line or appends one. 0 for a null key or when memory
 * runs out. A null value counts as "". */
BL_EXPORT int bl_conf_io_write(bl_conf_write_t *conf, const char *key, const char *value);
/* Stores the new lines and releases the lock: the file is replaced at
 * once through a temporary file beside it, or rewritten in place when it
 * has other hard links or no temporary file can be made there. A symbolic
 * link stays a link to the rewritten file. Returns 1, or 0 when the new
 * text could not be stored (the old text is then kept). */
BL_EXPORT int bl_conf_write_close(bl_conf_write_t *conf);

BL_END_C

#endif
