// Reading SKK dictionary text: candidate lists, "(concat" forms, and writing
// words back in a form that reads as the same word.
#ifndef QUILLON_SKK_DICT_LINE_H
#define QUILLON_SKK_DICT_LINE_H

#include <cstddef>
#include <string>

namespace skk {

// Splits the candidates of one entry in place. `text` is what follows the
// key's space ("/c1/c2/.../"); each candidate is cut at its "/", loses its
// annotation (";..."), has a "(concat" form decoded, and okurigana blocks
// ("[...]/") are skipped. A trailing piece without its "/" and empty
// candidates are dropped. Returns the number of pointers stored (at most max).
int split_candidates(char *text, char **out, int max);

// Decodes a "(concat \"...\" ...)" candidate in place; returns its new length.
size_t decode_concat(char *cand);

// The dictionary form of a word: the word itself, or a "(concat" form when
// it holds bytes that would otherwise change its meaning in a line.
std::string encode_word(const char *word, size_t len);

// Bucket of a key (text up to its first space) in the 256-bucket index.
inline unsigned int key_bucket(const char *key) {
  int sum = 0;
  for (int i = 0; i < 6 && key[i] && key[i] != ' '; i++) {
    sum += static_cast<signed char>(key[i]);
  }
  return static_cast<unsigned int>(sum) & 0xFF;
}

}  // namespace skk

#endif
