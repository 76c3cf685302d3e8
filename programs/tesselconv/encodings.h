// The encoding names tesselconv and its tests know: one record per
// encoding, matched without regard to case and punctuation.
#ifndef TESSELCONV_ENCODINGS_H
#define TESSELCONV_ENCODINGS_H

#include <stddef.h>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

namespace tesselconv {

struct encoding {
  const char *name;                // canonical name, as -l lists it
  const char *aliases;             // other spellings, separated by spaces
  ef_parser *(*parser_new)(void);  // null: cannot be read
  ef_conv *(*conv_new)(void);      // null: cannot be written
  const char *note;
};

// All encodings, in the order -l lists them.
const encoding *encodings(size_t *count);

// The encoding called `name` (or one of its aliases), or null.
const encoding *find_encoding(const char *name);

// The encodings only tesselconv offers (ASCII), after the others in -l.
const encoding *program_encodings(size_t *count);

// As find_encoding, the program's own encodings included.
const encoding *find_program_encoding(const char *name);

// `name` lower-cased with everything but letters and digits removed.
void normalize_name(const char *name, char *out, size_t out_size);

// The encoding whose name or alias is nearest to `name`, for suggestions.
const encoding *nearest_encoding(const char *name);

enum { suffix_translit = 1, suffix_ignore = 2 };

// Splits NAME//SUFFIX//SUFFIX (or NAME//SUFFIX,SUFFIX) into the name and
// the suffix flags; false (with *bad_suffix at it) for an unknown suffix.
bool split_name(const char *spec, char *name, size_t name_size, unsigned *suffixes,
                const char **bad_suffix);

}  // namespace tesselconv

#endif
