// Candidate lists of SKK dictionary lines and the "(concat" word form.
#include "dict_line.h"

#include <cstring>

namespace skk {
namespace {

// Turns the text after a dictionary key into candidate pointers, and turns words into text that
// can be read back. Splitting works inside the caller's buffer: separators become NULs and each
// piece is decoded where it lies, so the stored pointers live only as long as that buffer. Cutting
// at "/" and ";" comes before decoding, which lets an escaped separator survive inside a word.
// Encoding relies on that order.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decoding in place works because each step writes no more bytes than it has read, so out never
// overtakes in. Without the form, the text is left untouched.
size_t decode_concat(char *cand) {
  char *form = strstr(cand, "(concat");
  if (!form) {
    return strlen(cand);
  }
  const char *in = form + 7;
  char *out = cand;  // the decoded text replaces the whole candidate
  while (*in) {
    if (*in != '"') {
      if (*in == ')') break;
      in++;
      continue;
    }
    in++;
    while (*in && *in != '"') {
      if (*in != '\\') {
        *out++ = *in++;
        continue;
      }
      in++;
      unsigned int value = 0;
      int digits = 0;
      if (*in >= '0' && *in <= '7') {
        // At most three octal digits are taken: \0571 gives 5*8+7 = 47, which is "/", and then a
        // literal "1".
        while (digits < 3 && *in >= '0' && *in <= '7') {
          value = value * 8 + static_cast<unsigned int>(*in++ - '0');
          digits++;
        }
      } else if (*in == 'x' && in[1] >= '0' && in[1] <= '9') {
        in++;
        while (digits < 2 && hex_value(*in) >= 0) {
          value = value * 16 + static_cast<unsigned int>(hex_value(*in++));
          digits++;
        }
      } else {
        *out++ = '\\';  // not an escape: the backslash stays
        continue;
      }
      // Zero would end the C string early, and octal can exceed a byte (\777 is 511); both are
      // dropped.
      if (value <= 255 && value != 0) {
        *out++ = static_cast<char>(value);
      }
    }
    if (*in == '"') in++;
  }
  *out = '\0';
  return static_cast<size_t>(out - cand);
}

int split_candidates(char *text, char **out, int max) {
  int n = 0;
  char *p = text;
  if (*p != '/') {
    return 0;
  }
  p++;
  while (*p && n < max) {
    // Blocks hold slashes of their own, so they are skipped up to "]/" before the search for a
    // separator.
    if (*p == '[') {
      char *end = strstr(p, "]/");
      if (!end) break;
      p = end + 2;
      continue;
    }
    char *slash = strchr(p, '/');
    if (!slash) break;  // no closing "/": a broken or cut line
    *slash = '\0';
    char *cand = p;
    p = slash + 1;
    if (char *note = strchr(cand, ';')) {
      *note = '\0';
    }
    decode_concat(cand);
    if (*cand) {
      out[n++] = cand;
    }
  }
  return n;
}

std::string encode_word(const char *word, size_t len) {
  // A leading "[" would be skipped as a block, and "(concat" would be decoded, so neither can stay
  // plain.
  bool plain = len > 0 && word[0] != '[' && !memmem(word, len, "(concat", 7);
  for (size_t i = 0; plain && i < len; i++) {
    char c = word[i];
    plain = c != '/' && c != ';' && c != '\n' && c != '\r' && c != '\0';
  }
  if (plain) {
    return std::string(word, len);
  }
  std::string out = "(concat \"";
  for (size_t i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (c == '/' || c == ';' || c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '[') {
      char esc[5];
      // Always three digits, so a digit that follows in the word is not absorbed: "/" (47) becomes
      // \057.
      esc[0] = '\\';
      esc[1] = static_cast<char>('0' + (c >> 6));
      esc[2] = static_cast<char>('0' + ((c >> 3) & 7));
      esc[3] = static_cast<char>('0' + (c & 7));
      esc[4] = '\0';
      out += esc;
    } else if (c) {
      out += static_cast<char>(c);
    }
  }
  out += "\")";
  return out;
}

}  // namespace skk
