// The encoding names tesselconv and its tests know: one record per
// encoding, matched without regard to case and punctuation.
#ifndef TESSELCONV_ENCODINGS_H
#define TESSELCONV_ENCODINGS_H

#include <stddef.h>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

namespace tesselconv {

struct encoding {
  const char *name;     // canonical name, as -l lists it
  const char *aliases;  // other spellings, separated by spaces
  ef_parser *(*parser_new)(void);  // null: cannot be read
  ef_conv *(*conv_new)(void);      // null: cannot be written
  const char *note;
};

// All encodings, in the order -l lists them.
const encoding *encodings(size_t *count);

// The encoding called `name` (or one of its aliases), or null.
const encoding *find_encoding(const char *name);

// `name` lower-cased with everything but letters and digits removed.
void normalize_name(const char *name, char *out, size_t out_size);

}  // namespace tesselconv

#endif
