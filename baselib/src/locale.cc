// The process locale, its language, country and codeset.
#include <ombu/bl_locale.h>

#include "locale_table.h"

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
// Points into codeset_copy or parsed, or at a literal, and so is never freed itself.
const char *codeset = nullptr;
char *codeset_copy = nullptr;

// Nulls the borrowed pointers along with the owned ones, so that the getters fall back to their
// defaults instead of reading freed memory.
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

// Returns 1 when the C library accepts the locale. On 0 the language and country may still have
// been taken from the environment, while bl_get_locale() answers "C". Strings handed out earlier
// die when the state is cleared here.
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
    // The first variable that is set and not empty wins, in the C library's own order of
    // precedence.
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

  // A separate copy, because the parsing below writes zero bytes into it and locale_name must stay
  // whole.
  if (!(parsed = strdup(to_parse))) {
    free(locale_name);
    locale_name = nullptr;
    return 0;
  }
  lang = parsed;
  const char *candidate = nullptr;
  // "ja_JP.UTF-8" splits into "ja", "JP" and the candidate "UTF-8". A name without an underscore
  // stays whole as the language and gives no candidate.
  if (char *underscore = strchr(parsed, '_')) {
    *underscore = '\0';
    country = underscore + 1;
    if (char *dot = strchr(underscore + 1, '.')) {
      *dot = '\0';
      candidate = dot + 1;
    }
  }

  // The codeset of the locale in effect takes precedence over the one spelled in the name.
  const char *langinfo = nl_langinfo(CODESET);
  if (langinfo && *langinfo) {
    // The C library's string changes with the next setlocale(); keep a copy.
    codeset = codeset_copy = strdup(langinfo);
  } else if (candidate && *candidate) {
    codeset = candidate;
  }
  // "EUC" alone does not say which encoding is meant, so the full name decides; to_parse still
  // holds it uncut.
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
    return codeset_of_lang(lang, country);
  }
  return "ISO8859-1";
}

// There is no ANSI code page on this platform; the answer of "any other"
// code page applies.
BL_EXPORT const char *bl_get_codeset_win32(void) { return "ISO8859-1"; }

}  // extern "C"
