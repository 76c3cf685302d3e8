/* Command-line options, their usage text and the key/value store they fill,
 * read from and written to configuration files of "key = value" lines. */
#ifndef OMBU_BL_CONF_H
#define OMBU_BL_CONF_H

#include <ombu/bl_def.h>
#include <ombu/bl_map.h>

BL_BEGIN_C

typedef struct bl_conf_entry {
  char *value; /* heap copy, or null */
} bl_conf_entry_t;

BL_MAP_DEFINE(bl_conf_entry_map, const char *, bl_conf_entry_t *)

typedef struct bl_arg_opt {
  char opt;             /* short character, 0 for none */
  const char *long_opt; /* or null */
  int is_boolean;       /* takes no separate value */
  const char *key;      /* store key the value goes to */
  const char *help;
} bl_arg_opt_t;

typedef struct bl_conf {
  bl_arg_opt_t **arg_opts; /* slots 0-95: short characters 0x20-0x7f */
  int num_opts;
  char end_opt;
  bl_conf_entry_map_t *conf_entries;
} bl_conf_t;

/* The strings are referenced, not copied. Returns 1. */
BL_EXPORT int bl_init_prog(const char *path, const char *version);
BL_EXPORT const char *bl_get_prog_path(void);

BL_EXPORT bl_conf_t *bl_conf_new(void);
BL_EXPORT int bl_conf_delete(bl_conf_t *conf);

/* The strings must outlive conf. 0 for a short character outside
 * 0x20-0x7f, for neither a short character nor a long name, or when memory
 * runs out. */
BL_EXPORT int bl_conf_add_opt(bl_conf_t *conf, char short_opt, const char *long_opt, int is_boolean,
                              const char *key, const char *help);
/* Parsing stops right after this (boolean) option. */
BL_EXPORT int bl_conf_set_end_opt(bl_conf_t *conf, char opt, const char *long_opt, const char *key,
                                  const char *help);

/* 1 when parsing ended normally (*argc and *argv then point at the first
 * argument not taken); 0 after an error message and the usage text.
 * -h prints the usage text and -v the version, and both exit(1). */
BL_EXPORT int bl_conf_parse_args(bl_conf_t *conf, int *argc, char ***argv, int ignore_unknown_opt);

/* Key compared without regard to ASCII case; null when unset. */
BL_EXPORT char *bl_conf_get_value(bl_conf_t *conf, const char *key);

BL_EXPORT int bl_conf_read(bl_conf_t *conf, const char *filename);
BL_EXPORT int bl_conf_write(bl_conf_t *conf, const char *filename);

BL_END_C

#endif
