// The process locale, its language, country and codeset.
#include <ombu/bl_locale.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>

namespace ombu {
namespace {

char *locale_name = nullptr;
char *parsed = nullptr;  // lang, country and the codeset candidate point here
const char *lang = nullptr;
const char *country = nullptr;
const char *codeset = nullptr;
char *codeset_copy = nullptr;

struct lang_codeset {
  const char *lang;
  const char *codeset;
};

// Searched in order; an entry matches on min(its length, the name's) chars.
constexpr lang_codeset kTable[] = {
    {"en", "ISO8859-1"}, {"da", "ISO8859-1"}, {"de", "ISO8859-1"},    {"fi", "ISO8859-1"},
    {"fr", "ISO8859-1"}, {"is", "ISO8859-1"}, {"it", "ISO8859-1"},    {"nl", "ISO8859-1"},
    {"no", "ISO8859-1"}, {"pt", "ISO8859-1"}, {"sv", "ISO8859-1"},    {"cs", "ISO8859-2"},
    {"hr", "ISO8859-2"}, {"hu", "ISO8859-2"}, {"la", "ISO8859-2"},    {"lt", "ISO8859-2"},
    {"pl", "ISO8859-2"}, {"sl", "ISO8859-2"}, {"el", "ISO8859-7"},    {"ru", "KOI8-R"},
    {"uk", "KOI8-U"},    {"vi", "VISCII"},    {"th", "TIS-620"},      {"ja", "eucJP"},
    {"ko", "eucKR"},     {"zh_CN", "eucCN"},  {"zh_TW", "Big5"},      {"zh_HK", "Big5HKSCS"},
};

void clear() {
  free(locale_name);
  free(parsed);
  free(codeset_copy);
  locale_name = parsed = codeset_copy = nullptr;
  lang = country = codeset = nullptr;
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_locale_init(const char *locale) {
  if (locale_name && locale && strcmp(locale, locale_name) == 0) {
    return 1;
  }
  clear();

  int result;
  const char *to_parse;
  if (const char *accepted = setlocale(LC_CTYPE, locale)) {
    if (!(locale_name = strdup(accepted))) {
      return 0;
    }
    to_parse = locale_name;
    result = 1;
  } else {
    const char *env = nullptr;
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      if ((env = getenv(var)) && *env) {
        break;
      }
      env = nullptr;
    }
    if (!env) {
      return 0;
    }
    to_parse = env;
    result = 0;
  }

  if (!(parsed = strdup(to_parse))) {
    free(locale_name);
    locale_name = nullptr;
    return 0;
  }
  lang = parsed;
  const char *candidate = nullptr;
  if (char *underscore = strchr(parsed, '_')) {
    *underscore = '\0';
    country = underscore + 1;
    if (char *dot = strchr(underscore + 1, '.')) {
      *dot = '\0';
      candidate = dot + 1;
    }
  }

  const char *langinfo = nl_langinfo(CODESET);
  if (langinfo && *langinfo) {
    // The C library's string changes with the next setlocale(); keep a copy.
    codeset = codeset_copy = strdup(langinfo);
  } else if (candidate && *candidate) {
    codeset = candidate;
  }
  if (codeset && strcmp(codeset, "EUC") == 0) {
    if (strcmp(to_parse, "ja_JP.EUC") == 0) {
      codeset = "eucJP";
    } else if (strcmp(to_parse, "ko_KR.EUC") == 0) {
      codeset = "eucKR";
    }
  }
  return result;
}

BL_EXPORT int bl_locale_final(void) {
  clear();
  return 1;
}

BL_EXPORT const char *bl_get_locale(void) { return locale_name ? locale_name : "C"; }

BL_EXPORT const char *bl_get_lang(void) { return lang ? lang : "en"; }

BL_EXPORT const char *bl_get_country(void) { return country ? country : "US"; }

BL_EXPORT const char *bl_get_codeset(void) {
  if (codeset) {
    return codeset;
  }
  if (lang) {
    char name[64];
    size_t len = strlen(lang);
    if (len >= sizeof(name)) {
      len = sizeof(name) - 1;
    }
    memcpy(name, lang, len);
    name[len] = '\0';
    if (country) {
      size_t rest = sizeof(name) - len - 1;
      size_t clen = strlen(country);
      if (rest > 0) {
        name[len++] = '_';
        rest--;
        memcpy(name + len, country, clen < rest ? clen : rest);
        len += clen < rest ? clen : rest;
        name[len] = '\0';
      }
    }
    for (const auto &entry : kTable) {
      size_t elen = strlen(entry.lang);
      if (strncmp(entry.lang, name, elen < len ? elen : len) == 0) {
        return entry.codeset;
      }
    }
  }
  return "ISO8859-1";
}

// There is no ANSI code page on this platform; the answer of "any other"
// code page applies.
BL_EXPORT const char *bl_get_codeset_win32(void) { return "ISO8859-1"; }

}  // extern "C"
