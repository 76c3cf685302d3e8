// The format of the indtab_* table modules: libind_get_table(&count) returns
// count entries sorted by key as strcmp orders them. Keys and values are
// NUL-terminated byte strings (ISCII syllables to glyph codes of a script's
// font, or keyboard sequences to ISCII).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct indtab_entry {
  const char *key;
  const char *value;
} indtab_entry;

typedef const indtab_entry *(*indtab_get_table_func_t)(int *count);

#ifdef __cplusplus
}
#endif
