// String helpers.
#include <ombu/bl_str.h>
#include <ombu/bl_mem.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {

// Formats, copies, parses, compares and rewrites C strings without keeping any state. The number
// parsers share one digit loop and leave the caller's variable untouched when they return 0.
// bl_str_replace() and bl_str_unescape() return memory from malloc(), while bl_str_dup() takes its
// memory from bl_mem_malloc().
bool is_digit(char c) { return '0' <= c && c <= '9'; }

// The -1 also covers the final zero, so bl_str_unescape() can probe the bytes after "\x" without a
// separate test for the end.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if ('a' <= c && c <= 'f') return c - 'a' + 10;
  if ('A' <= c && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses unsigned digits of s[0..n) stopping at a zero byte; no overflow
// check (the value wraps in 32 bits).
bool parse_digits(uint32_t *out, const char *s, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n && s[i]; i++) {
    if (!is_digit(s[i])) {
      return false;
    }
    v = v * 10 + static_cast<uint32_t>(s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_snprintf(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int ret = vsnprintf(buffer, size, format, args);
  va_end(args);
  return ret;
}

BL_EXPORT char *bl_str_dup(const char *str, const char *file, int line, const char *func) {
  if (!str) {
    return nullptr;
  }
  size_t len = strlen(str) + 1;
  auto *p = static_cast<char *>(bl_mem_malloc(len, file, line, func));
  return p ? static_cast<char *>(memcpy(p, str, len)) : nullptr;
}

BL_EXPORT char *__bl_str_copy(char *dst, const char *src) {
  if (!dst) {
    return nullptr;
  }
  return strcpy(dst, src);
}

// Holds spaces back in pending until it is known whether they reach a tab stop. With tab_len 4,
// "ab  c" becomes "ab", a tab and "c": the second space falls on column 3 and replaces the run. In
// "a b" the run stops short, so the space is written as it was. The result has no final zero and
// is cut at dst_len bytes.
BL_EXPORT size_t bl_str_tabify(unsigned char *dst, size_t dst_len, const unsigned char *src,
                               size_t src_len, size_t tab_len) {
  if (tab_len == 0 || src_len == 0 || dst_len == 0) {
    return 0;
  }
  size_t written = 0, pending = 0, col = 0;
  for (size_t i = 0; i < src_len; i++) {
    unsigned char c = src[i];
    if (c == ' ') {
      if (col == tab_len - 1) {
        dst[written++] = '\t';
        if (written >= dst_len) return written;
        pending = 0;
        col = 0;
      } else {
        pending++;
        col++;
      }
      continue;
    }
    for (; pending > 0; pending--) {
      dst[written++] = ' ';
      if (written >= dst_len) return written;
    }
    dst[written++] = c;
    if (written >= dst_len) return written;
    if (c == '\t' || c == '\n') {
      // Control bytes and 0x7f to 0x9f are copied but take no column.
      col = 0;
    } else if ((0x21 <= c && c <= 0x7e) || c >= 0xa0) {
      if (++col == tab_len) col = 0;
    }
  }
  for (; pending > 0; pending--) {
    dst[written++] = ' ';
    if (written >= dst_len) return written;
  }
  return written;
}

BL_EXPORT char *bl_str_chop_spaces(char *str) {
  size_t len = strlen(str);
  while (len > 0) {
    char c = str[len - 1];
    if (c != ' ' && c != '\t') {
      str[len] = '\0';
      return str;
    }
    len--;
  }
  return str;
}

// Parsing ends at n bytes or at a zero byte, whichever comes first.
BL_EXPORT int bl_str_n_to_uint(unsigned int *i, const char *s, size_t n) {
  uint32_t v;
  if (n == 0 || !parse_digits(&v, s, n)) {
    return 0;
  }
  *i = v;
  return 1;
}

BL_EXPORT int bl_str_to_uint(unsigned int *i, const char *s) {
  if (*s == '\0') {
    return 0;
  }
  return bl_str_n_to_uint(i, s, strlen(s));
}

BL_EXPORT int bl_str_n_to_int(int *i, const char *s, size_t n) {
  if (n == 0) {
    return 0;
  }
  bool minus = false;
  if (*s == '-') {
    if (n == 1 || s[1] == '\0') {
      return 0;  // the sign is the only byte
    }
    minus = true;
    s++;
    n--;
  }
  uint32_t v;
  // The sign is applied after this check, so 2147483648 is refused with a minus sign as well as
  // without.
  if (!parse_digits(&v, s, n) || v > INT32_MAX) {
    return 0;
  }
  *i = minus ? -static_cast<int>(v) : static_cast<int>(v);
  return 1;
}

BL_EXPORT int bl_str_to_int(int *i, const char *s) {
  size_t len = strlen(s);
  if (len == 0 || (len == 1 && *s == '-')) {
    return 0;
  }
  return bl_str_n_to_int(i, s, len);
}

BL_EXPORT size_t bl_count_char_in_str(const char *str, char ch) {
  size_t count = 0;
  for (; *str; str++) {
    if (*str == ch) count++;
  }
  return count;
}

// Null sorts before any string, and two nulls are equal.
BL_EXPORT int bl_compare_str(const char *str1, const char *str2) {
  if (str1 == str2) return 0;
  if (!str1) return -1;
  if (!str2) return 1;
  return strcmp(str1, str2);
}

// Counts the matches first to size the result, then copies. Replacing "-" by "+=" in "a-b-c" needs
// 5 - 2 + 4 = 7 bytes plus the final zero. Null means that nothing matched, the pattern was empty
// or memory ran out, so the caller goes on with its own string.
BL_EXPORT char *bl_str_replace(const char *str, const char *pattern, const char *replacement) {
  size_t pat_len = strlen(pattern), rep_len = strlen(replacement);
  if (pat_len == 0) {
    return nullptr;
  }
  size_t count = 0;
  for (const char *p = str; (p = strstr(p, pattern)); p += pat_len) {
    count++;
  }
  if (count == 0) {
    return nullptr;
  }
  size_t new_len = strlen(str) - count * pat_len + count * rep_len;
  auto *out = static_cast<char *>(malloc(new_len + 1));
  if (!out) {
    return nullptr;
  }
  char *o = out;
  const char *p = str;
  // This must step over matches just as the counting loop does, or the size would not fit: "aa" is
  // found once in "aaa" by both.
  for (const char *hit; (hit = strstr(p, pattern)); p = hit + pat_len) {
    memcpy(o, p, static_cast<size_t>(hit - p));
    o += hit - p;
    memcpy(o, replacement, rep_len);
    o += rep_len;
  }
  strcpy(o, p);
  return out;
}

BL_EXPORT char *bl_str_unescape(const char *str) {
  // Each escape takes at least as many bytes as it writes, so the result is never longer than the
  // input.
  auto *out = static_cast<char *>(malloc(strlen(str) + 1));
  if (!out) {
    return nullptr;
  }
  char *o = out;
  const char *p = str;
  while (*p) {
    if (*p == '\\') {
      p++;
      if (*p == '\0') {
        break;
      }
      // "\x41" gives 4 * 16 + 1 = 65, an 'A'. Without a hex digit after it, the 'x' falls to the
      // default case below and stands for itself.
      int h1 = *p == 'x' ? hex_value(p[1]) : -1;
      if (h1 >= 0) {
        int h2 = hex_value(p[2]);
        *o++ = static_cast<char>(h2 >= 0 ? h1 * 16 + h2 : h1);
        // "x" and the next two characters, never past the end.
        p += p[2] ? 3 : 2;
        continue;
      }
      switch (*p) {
        case 'n':
          *o++ = '\n';
          break;
        case 'r':
          *o++ = '\r';
          break;
        case 't':
          *o++ = '\t';
          break;
        case 'e':
        case 'E':
          *o++ = '\x1b';
          break;
        default:
          *o++ = *p;
          break;
      }
      p++;
    } else if (*p == '^') {
      p++;
      if (*p == '\0') {
        break;
      }
      // '@' to '_' map to 0 to 0x1f, so "^[" gives 0x1b. "^@" writes a zero byte, which ends the
      // result early for code that reads it as a C string.
      if ('@' <= *p && *p <= '_') {
        *o++ = static_cast<char>(*p - '@');
      } else if (*p == '?') {
        *o++ = '\x7f';
      } else {
        *o++ = *p;
      }
      p++;
    } else {
      *o++ = *p++;
    }
  }
  *o = '\0';
  return out;
}

}  // extern "C"
