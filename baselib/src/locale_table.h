// The codeset a language (and country) implies when the locale itself named
// none.
#pragma once

#include <cstring>
#include <cstdio>

namespace ombu {

struct lang_codeset {
  const char *lang;
  const char *codeset;
};

// Searched in order; an entry matches on min(its length, the name's) chars.
inline constexpr lang_codeset kLangCodesets[] = {
    {"en", "ISO8859-1"}, {"da", "ISO8859-1"}, {"de", "ISO8859-1"}, {"fi", "ISO8859-1"},
    {"fr", "ISO8859-1"}, {"is", "ISO8859-1"}, {"it", "ISO8859-1"}, {"nl", "ISO8859-1"},
    {"no", "ISO8859-1"}, {"pt", "ISO8859-1"}, {"sv", "ISO8859-1"}, {"cs", "ISO8859-2"},
    {"hr", "ISO8859-2"}, {"hu", "ISO8859-2"}, {"la", "ISO8859-2"}, {"lt", "ISO8859-2"},
    {"pl", "ISO8859-2"}, {"sl", "ISO8859-2"}, {"el", "ISO8859-7"}, {"ru", "KOI8-R"},
    {"uk", "KOI8-U"},    {"vi", "VISCII"},    {"th", "TIS-620"},   {"ja", "eucJP"},
    {"ko", "eucKR"},     {"zh_CN", "eucCN"},  {"zh_TW", "Big5"},   {"zh_HK", "Big5HKSCS"},
};

// "lang_country" (or "lang") looked up in the table; "ISO8859-1" otherwise.
inline const char *codeset_of_lang(const char *lang, const char *country) {
  char name[64];
  int n = country ? snprintf(name, sizeof(name), "%s_%s", lang, country)
                  : snprintf(name, sizeof(name), "%s", lang);
  size_t len = n < 0 ? 0 : strlen(name);
  for (const auto &entry : kLangCodesets) {
    size_t elen = strlen(entry.lang);
    if (strncmp(entry.lang, name, elen < len ? elen : len) == 0) {
      return entry.codeset;
    }
  }
  return "ISO8859-1";
}

}  // namespace ombu
