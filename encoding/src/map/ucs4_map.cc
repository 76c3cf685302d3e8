// Mapping between charsets through UCS-4: the mapping table, the lookup
// caches, the preference lists, the built-in algorithmic mappings and the
// lazy loading of the table modules.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <ombu/bl_debug.h>
#include <ombu/bl_dl.h>
#include <ombu/bl_locale.h>

#include <atomic>

#include <tessel/ef_ucs4_map.h>

#include "core/lazy_pages.h"
#include "map/ucs4_map_internal.h"

#ifndef QUILLON_TESSEL_DIR
#define QUILLON_TESSEL_DIR "/lib/tessel/"
#endif
#ifndef QUILLON_TESSEL_SUBDIR
#define QUILLON_TESSEL_SUBDIR "tessel/"
#endif
// The library folder relative to the program folder, for a copy of the
// library linked into a program.
#ifndef QUILLON_LIBDIR_FROM_BINDIR
#define QUILLON_LIBDIR_FROM_BINDIR "../lib/"
#endif
// Tests build this file with a prefix so that they load their own modules.
#ifndef TESSEL_MODULE_PREFIX
#define TESSEL_MODULE_PREFIX ""
#endif

namespace tessel {
namespace {

// ---- table modules ----

enum module_id { MOD_8BITS, MOD_JAJP, MOD_ZH, MOD_KOKR, MOD_COUNT };

// A module's state. All of the loader's state lives in this initialised
// array and in the initialised symbol caches below, so it sits in .data, on
// a page the loader writes anyway when it relocates the library: zeroed
// state would sit in .bss and fault fresh pages in, on the first read and
// again on the first write, in every process that loads a module.
//
// The state goes once from null (not tried) to the handle or to
// module_missing, by the rule of core/lazy_pages.h: threads that meet the
// module at once each open it, one publishes, the others close their extra
// open. The thread that publishes a failure writes tried_dirs, then
// failed.
struct module_slot {
  const char *name;
  std::atomic<void *> state;
  std::atomic<int> failed;  // 1 for the first module that could not be opened, 2 next...
  char *tried_dirs;         // where it was looked for, once it failed
};

module_slot modules[MOD_COUNT] = {
    {TESSEL_MODULE_PREFIX "tessel_8bits", {nullptr}, {0}, nullptr},
    {TESSEL_MODULE_PREFIX "tessel_jajp", {nullptr}, {0}, nullptr},
    {TESSEL_MODULE_PREFIX "tessel_zh", {nullptr}, {0}, nullptr},
    {TESSEL_MODULE_PREFIX "tessel_kokr", {nullptr}, {0}, nullptr},
};

const char missing_mark = 0;
void *const module_missing = const_cast<char *>(&missing_mark);
std::atomic<int> modules_failed{0};

// Opens <path, dir_len><sub>lib<name>.so, the modules' file name, put
// together by hand in `path` (a small conversion then runs none of stdio's
// formatting code; a longer path than fits is not tried).
bl_dl_handle_t open_module(char *path, size_t size, size_t dir_len, const char *sub,
                           const char *name) {
  size_t s = strlen(sub), n = strlen(name);
  if (dir_len + s + n + sizeof("lib.so") > size) return nullptr;
  char *p = path + dir_len;
  memcpy(p, sub, s);
  memcpy(p += s, "lib", 3);
  memcpy(p += 3, name, n);
  memcpy(p + n, ".so", sizeof(".so"));
  return dlopen(path, RTLD_LAZY);
}

// The folder of the installed library, ending in '/', as the loader named
// it (".../bin/../lib/"): libtessel's own, or, where the library is linked
// into a program, the library folder beside the program's folder, as the
// program's run path would name it (then *in_program is set). Its length,
// or 0 when it cannot be found or does not fit in `size` bytes.
size_t library_dir(char *buf, size_t size, bool *in_program) {
  Dl_info info;
  link_map *map = nullptr;
  if (!dladdr1(reinterpret_cast<const void *>(&ef_map_to_ucs4), &info,
               reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP))
    return 0;
  const char *file = info.dli_fname;
  ssize_t len;
  const bool program = map && map->l_name && map->l_name[0] == '\0';
  if (program) {
    // The main program: its file as the kernel names it.
    *in_program = true;
    len = readlink("/proc/self/exe", buf, size);
    if (len <= 0 || static_cast<size_t>(len) >= size) return 0;
    file = buf;
  } else {
    if (!file) return 0;
    len = static_cast<ssize_t>(strlen(file));
  }
  const char *slash = static_cast<const char *>(memrchr(file, '/', static_cast<size_t>(len)));
  if (!slash || file[0] != '/') return 0;
  size_t dir = static_cast<size_t>(slash - file) + 1;
  const char *up = program ? QUILLON_LIBDIR_FROM_BINDIR : "";
  size_t up_len = strlen(up);
  if (dir + up_len >= size) return 0;
  if (!program) memcpy(buf, file, dir);
  memcpy(buf + dir, up, up_len + 1);
  return dir + up_len;
}

// Where a module was looked for, as messages name it: the table folder
// beside the library with its path resolved (when it is not the configured
// one), the configured folder and the default path. Plain C, so that the
// library links none of the C++ runtime; null when memory runs out.
char *tried_dirs_text() {
  const char *const rest = QUILLON_TESSEL_DIR " and the default library path";
  char dir[PATH_MAX];
  char *beside = nullptr;
  bool in_program;
  if (library_dir(dir, sizeof(dir), &in_program)) {
    // Resolved, or as the loader named it when that fails; then + subdir
    // (no second '/' after the root).
    char *real = realpath(dir, nullptr);
    const char *base = real ? real : dir;
    size_t len = strlen(base);
    bool slash = len > 0 && base[len - 1] != '/';
    size_t size = len + slash + strlen(QUILLON_TESSEL_SUBDIR) + 1;
    if ((beside = static_cast<char *>(malloc(size)))) {
      memcpy(beside, base, len);
      if (slash) beside[len++] = '/';
      strcpy(beside + len, QUILLON_TESSEL_SUBDIR);
      if (strcmp(beside, QUILLON_TESSEL_DIR) == 0) {
        free(beside);
        beside = nullptr;
      }
    }
    free(real);
  }
  size_t size = (beside ? strlen(beside) + 2 : 0) + strlen(rest) + 1;
  char *text = static_cast<char *>(malloc(size));
  if (text) {
    text[0] = '\0';
    if (beside) strcat(strcat(text, beside), ", ");
    strcat(text, rest);
  }
  free(beside);
  return text;
}

// Opens a module once per process: the table folder beside the installed
// library (library_dir; resolving it, tried_dirs_text, is only for
// messages), the configured table directory, then the default search path.
// A module that cannot be opened stays unavailable, and says so once. The
// handle stays open for the process.
bl_dl_handle_t module_open(module_slot &m) {
  bl_dl_handle_t handle = nullptr;
  char path[512];  // a PATH_MAX buffer would fault a stack page in
  bool in_program = false;
  size_t dir_len = library_dir(path, sizeof(path), &in_program);
  if (dir_len) handle = open_module(path, sizeof(path), dir_len, QUILLON_TESSEL_SUBDIR, m.name);
  if (!handle) handle = bl_dl_open(QUILLON_TESSEL_DIR, m.name);
  if (!handle) handle = bl_dl_open("", m.name);
  // A copy in a program has no run path of its own: the library folder
  // itself (where a build tree keeps the modules), which the shared
  // library's run path puts in its default path.
  if (!handle && in_program && dir_len)
    handle = open_module(path, sizeof(path), dir_len, "", m.name);
  void *expected = nullptr;
  if (!m.state.compare_exchange_strong(expected, handle ? handle : module_missing,
                                       std::memory_order_acq_rel, std::memory_order_acquire)) {
    if (handle) bl_dl_close(handle);  // another thread's open was published
    return expected == module_missing ? nullptr : expected;
  }
  if (!handle) {
    char *tried = tried_dirs_text();
    errno = 0;  // what the failed opens left is no cause worth showing
    bl_error_printf(
        "Could not load the table module %s (tried %s); its characters cannot be mapped.\n", m.name,
        tried ? tried : QUILLON_TESSEL_DIR " and the default library path");
    m.tried_dirs = tried;  // kept for the process
    m.failed.store(modules_failed.fetch_add(1, std::memory_order_relaxed) + 1,
                   std::memory_order_release);
  }
  return handle;
}

bl_dl_handle_t module_handle(module_id id) {
  module_slot &m = modules[id];
  void *state = m.state.load(std::memory_order_acquire);
  if (!state) return module_open(m);
  return state == module_missing ? nullptr : state;
}

// What a symbol cache holds until its symbol is resolved. Not null: an
// initialised pointer sits in .data, on the page the loader writes anyway
// when it relocates the library, where a null one would sit in .bss and
// fault a fresh page in on its first read and again on its first write.
char unresolved_mark;

// Resolves a symbol on first use; a failed resolution is retried next time.
// Threads resolving it at once store the same address.
void *module_symbol(module_id id, const char *symbol, std::atomic<void *> &cache) {
  void *f = cache.load(std::memory_order_acquire);
  if (f != &unresolved_mark) return f;
  bl_dl_handle_t h = module_handle(id);
  if (!h) return nullptr;
  f = bl_dl_func_symbol(h, symbol);
  if (f) cache.store(f, std::memory_order_release);
  return f;
}

template <module_id Mod, const char *Name>
int fwd_from(ef_char *dst, uint32_t ucs4) {
  static std::atomic<void *> fn{&unresolved_mark};
  void *f = module_symbol(Mod, Name, fn);
  return f ? reinterpret_cast<ef_map_ucs4_to_func_t>(f)(dst, ucs4) : 0;
}

template <module_id Mod, const char *Name>
int fwd_to(ef_char *dst, uint16_t code) {
  static std::atomic<void *> fn{&unresolved_mark};
  void *f = module_symbol(Mod, Name, fn);
  return f ? reinterpret_cast<ef_map_to_ucs4_func_t>(f)(dst, code) : 0;
}

using char_to_char_func_t = int (*)(ef_char *, const ef_char *);

template <module_id Mod, const char *Name>
int fwd_char(ef_char *dst, const ef_char *src) {
  static std::atomic<void *> fn{&unresolved_mark};
  void *f = module_symbol(Mod, Name, fn);
  return f ? reinterpret_cast<char_to_char_func_t>(f)(dst, src) : 0;
}

#define SYM(name) constexpr char s_##name[] = #name;
#define FROM(mod, name) fwd_from<mod, s_ef_map_ucs4_to_##name>
#define TO(mod, name) fwd_to<mod, s_ef_map_##name##_to_ucs4>
#define PAIR(name) SYM(ef_map_ucs4_to_##name) SYM(ef_map_##name##_to_ucs4)

// clang-format off
PAIR(iso8859_1_r) PAIR(iso8859_2_r) PAIR(iso8859_3_r) PAIR(iso8859_4_r) PAIR(iso8859_5_r)
PAIR(iso8859_6_r) PAIR(iso8859_7_r) PAIR(iso8859_8_r) PAIR(iso8859_9_r) PAIR(iso8859_10_r)
PAIR(tis620_2533) PAIR(iso8859_13_r) PAIR(iso8859_14_r) PAIR(iso8859_15_r) PAIR(iso8859_16_r)
PAIR(tcvn5712_3_1993) PAIR(viscii) PAIR(koi8_r) PAIR(koi8_u) PAIR(koi8_t) PAIR(georgian_ps)
PAIR(cp1250) PAIR(cp1251) PAIR(cp1252) PAIR(cp1253) PAIR(cp1254) PAIR(cp1255) PAIR(cp1256)
PAIR(cp1257) PAIR(cp1258)
SYM(ef_map_ucs4_to_iscii)
SYM(ef_map_iscii_assamese_to_ucs4) SYM(ef_map_iscii_bengali_to_ucs4) SYM(ef_map_iscii_gujarati_to_ucs4)
SYM(ef_map_iscii_hindi_to_ucs4) SYM(ef_map_iscii_kannada_to_ucs4) SYM(ef_map_iscii_malayalam_to_ucs4)
SYM(ef_map_iscii_oriya_to_ucs4) SYM(ef_map_iscii_punjabi_to_ucs4) SYM(ef_map_iscii_tamil_to_ucs4)
SYM(ef_map_iscii_telugu_to_ucs4)
PAIR(jisx0208_1983) PAIR(jisx0212_1990) PAIR(jisx0213_2000_1) PAIR(jisx0213_2000_2)
PAIR(jisx0208_nec_ext) PAIR(jisx0208_necibm_ext) PAIR(sjis_ibm_ext)
PAIR(gbk) PAIR(cns11643_1992_1) PAIR(cns11643_1992_2) PAIR(cns11643_1992_3) PAIR(big5) PAIR(hkscs)
PAIR(cns11643_1992_4) PAIR(cns11643_1992_5) PAIR(cns11643_1992_6) PAIR(cns11643_1992_7)
PAIR(uhc)
SYM(ef_map_johab_to_uhc) SYM(ef_map_uhc_to_johab)
    // clang-format on

    // ---- built-in mappings ----

    inline void set_code(ef_char *dst, uint32_t code, unsigned size, int cs) {
  ef_int_to_bytes(dst->ch, size, code);
  dst->size = static_cast<unsigned char>(size);
  dst->property = 0;
  dst->cs = static_cast<int16_t>(cs);
}

int jisx0201_roman_from_ucs4(ef_char *dst, uint32_t ucs4) {
  if (ucs4 < 0x21 || ucs4 > 0x7E) return 0;
  set_code(dst, ucs4, 1, JISX0201_ROMAN);
  return 1;
}

int jisx0201_roman_to_ucs4(ef_char *dst, uint16_t code) {
  if (code < 0x21 || code > 0x7E) return 0;
  if (code == 0x5C) {
    set_code(dst, 0xA5, 4, ISO10646_UCS4);
  } else if (code == 0x7E) {
    set_code(dst, 0x203E, 4, ISO10646_UCS4);
  } else {
    set_code(dst, code, 1, US_ASCII);
  }
  return 1;
}

int jisx0201_kata_from_ucs4(ef_char *dst, uint32_t ucs4) {
  if (ucs4 < 0xFF61 || ucs4 > 0xFF9F) return 0;
  set_code(dst, ucs4 - 0xFF40, 1, JISX0201_KATA);
  return 1;
}

int jisx0201_kata_to_ucs4(ef_char *dst, uint16_t code) {
  if (code < 0x21 || code > 0x5F) return 0;
  set_code(dst, code + 0xFF40u, 4, ISO10646_UCS4);
  return 1;
}

// GB 2312 and KS C 5601 are the GR areas of GBK and UHC.
template <ef_map_ucs4_to_func_t Wide>
int gr_area_from_ucs4(ef_char *dst, uint32_t ucs4, int cs) {
  ef_char w;
  if (!Wide(&w, ucs4) || w.size != 2 || w.ch[0] <= 0xA0 || w.ch[1] <= 0xA0) return 0;
  set_code(dst, ((w.ch[0] & 0x7Fu) << 8) | (w.ch[1] & 0x7Fu), 2, cs);
  return 1;
}

int gb2312_from_ucs4(ef_char *dst, uint32_t ucs4) {
  return gr_area_from_ucs4<FROM(MOD_ZH, gbk)>(dst, ucs4, GB2312_80);
}
int gb2312_to_ucs4(ef_char *dst, uint16_t code) { return TO(MOD_ZH, gbk)(dst, code | 0x8080); }
int ksc5601_from_ucs4(ef_char *dst, uint32_t ucs4) {
  return gr_area_from_ucs4<FROM(MOD_KOKR, uhc)>(dst, ucs4, KSC5601_1987);
}
int ksc5601_to_ucs4(ef_char *dst, uint16_t code) { return TO(MOD_KOKR, uhc)(dst, code | 0x8080); }

// Johab Hangul syllables: bit 15 set, then 5-bit initial, medial and final
// codes as KS C 5601-1992 annex 3 numbers them.
constexpr int8_t johab_medial_index[32] = {0,  0,  0, 1,  2,  3,  4,  5,  0,  0,  6,
                                           7,  8,  9, 10, 11, 0,  0,  12, 13, 14, 15,
                                           16, 17, 0, 0,  18, 19, 20, 21, 0,  0};
constexpr int8_t johab_final_index[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                          11, 12, 13, 14, 15, 16, 17, 0,  18, 19, 20,
                                          21, 22, 23, 24, 25, 26, 27, 28, 0,  0};
constexpr uint8_t johab_medial_code[22] = {0,  3,  4,  5,  6,  7,  10, 11, 12, 13, 14,
                                           15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr uint8_t johab_final_code[29] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                          10, 11, 12, 13, 14, 15, 16, 17, 19, 20,
                                          21, 22, 23, 24, 25, 26, 27, 28, 29};

int johab_from_ucs4(ef_char *dst, uint32_t ucs4) {
  if (ucs4 < 0xAC00 || ucs4 > 0xD7A3) return 0;
  uint32_t s = ucs4 - 0xAC00;
  uint32_t initial = s / (21 * 28) + 1;  // 1-based
  uint32_t medial = (s / 28) % 21 + 1;
  uint32_t final_ = s % 28 + 1;
  uint32_t code = 0x8000 | ((initial + 1) << 10) | (uint32_t(johab_medial_code[medial]) << 5) |
                  johab_final_code[final_];
  set_code(dst, code, 2, JOHAB);
  return 1;
}

// The Hangul compatibility letters U+3131..U+3163 as Johab combination
// codes with fill parts: a consonant as an initial (or, for the clusters
// that only end a syllable, as a final) with fill medial and final, a vowel
// as a medial with fill initial and final. (The filler U+3164 keeps its
// symbol-area code.) Index: code point - 0x3131; value: the code.
constexpr uint16_t jamo_initial(unsigned i) { return 0x8000 | (i << 10) | (2 << 5) | 1; }
constexpr uint16_t jamo_final(unsigned f) { return 0x8000 | (1 << 10) | (2 << 5) | f; }
constexpr uint16_t jamo_medial(unsigned m) { return 0x8000 | (1 << 10) | (m << 5) | 1; }
constexpr uint16_t johab_jamo[0x33] = {
    jamo_initial(2),  jamo_initial(3),  jamo_final(4),    jamo_initial(4),  jamo_final(6),
    jamo_final(7),    jamo_initial(5),  jamo_initial(6),  jamo_initial(7),  jamo_final(10),
    jamo_final(11),   jamo_final(12),   jamo_final(13),   jamo_final(14),   jamo_final(15),
    jamo_final(16),   jamo_initial(8),  jamo_initial(9),  jamo_initial(10), jamo_final(20),
    jamo_initial(11), jamo_initial(12), jamo_initial(13), jamo_initial(14), jamo_initial(15),
    jamo_initial(16), jamo_initial(17), jamo_initial(18), jamo_initial(19), jamo_initial(20),
    jamo_medial(3),   jamo_medial(4),   jamo_medial(5),   jamo_medial(6),   jamo_medial(7),
    jamo_medial(10),  jamo_medial(11),  jamo_medial(12),  jamo_medial(13),  jamo_medial(14),
    jamo_medial(15),  jamo_medial(18),  jamo_medial(19),  jamo_medial(20),  jamo_medial(21),
    jamo_medial(22),  jamo_medial(23),  jamo_medial(26),  jamo_medial(27),  jamo_medial(28),
    jamo_medial(29)};

int johab_to_ucs4(ef_char *dst, uint16_t code) {
  if (!(code & 0x8000)) return 0;
  int initial = ((code >> 10) & 0x1F) - 1;
  int medial = johab_medial_index[(code >> 5) & 0x1F];
  int final_ = johab_final_index[code & 0x1F];
  if (initial < 1 || initial > 19 || medial == 0 || final_ == 0) {
    for (unsigned i = 0; i < sizeof(johab_jamo) / sizeof(johab_jamo[0]); i++) {
      if (johab_jamo[i] == code) {
        set_code(dst, 0x3131 + i, 4, ISO10646_UCS4);
        return 1;
      }
    }
    return 0;
  }
  set_code(dst, 0xAC00 + ((initial - 1) * 21 + (medial - 1)) * 28 + (final_ - 1), 4, ISO10646_UCS4);
  return 1;
}

// CP874: TIS-620 with the Windows punctuation in 0x80..0x97.
constexpr struct {
  uint8_t byte;
  uint16_t ucs;
} cp874_extra[] = {{0x80, 0x20AC}, {0x85, 0x2026}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C},
                   {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}};

int cp874_to_ucs4(ef_char *dst, uint16_t code) {
  if (TO(MOD_8BITS, tis620_2533)(dst, code & 0x7F)) return 1;
  for (auto &e : cp874_extra) {
    if (e.byte == code) {
      set_code(dst, e.ucs, 4, ISO10646_UCS4);
      return 1;
    }
  }
  return 0;
}

int cp874_from_ucs4(ef_char *dst, uint32_t ucs4) {
  if (FROM(MOD_8BITS, tis620_2533)(dst, ucs4)) {
    dst->ch[0] |= 0x80;
    dst->cs = CP874;
    return 1;
  }
  for (auto &e : cp874_extra) {
    if (e.ucs == ucs4) {
      set_code(dst, e.byte, 1, CP874);
      return 1;
    }
  }
  return 0;
}

// ---- the mapping table, in search order ----

struct map_entry {
  int cs;
  ef_map_ucs4_to_func_t from_ucs4;
  ef_map_to_ucs4_func_t to_ucs4;
};

#define MOD_ENTRY(cs, mod, name) \
  { cs, FROM(mod, name), TO(mod, name) }

constexpr map_entry map_table[] = {
    MOD_ENTRY(ISO8859_1_R, MOD_8BITS, iso8859_1_r),
    MOD_ENTRY(ISO8859_2_R, MOD_8BITS, iso8859_2_r),
    MOD_ENTRY(ISO8859_3_R, MOD_8BITS, iso8859_3_r),
    MOD_ENTRY(ISO8859_4_R, MOD_8BITS, iso8859_4_r),
    MOD_ENTRY(ISO8859_5_R, MOD_8BITS, iso8859_5_r),
    MOD_ENTRY(ISO8859_6_R, MOD_8BITS, iso8859_6_r),
    MOD_ENTRY(ISO8859_7_R, MOD_8BITS, iso8859_7_r),
    MOD_ENTRY(ISO8859_8_R, MOD_8BITS, iso8859_8_r),
    MOD_ENTRY(ISO8859_9_R, MOD_8BITS, iso8859_9_r),
    MOD_ENTRY(ISO8859_10_R, MOD_8BITS, iso8859_10_r),
    MOD_ENTRY(TIS620_2533, MOD_8BITS, tis620_2533),
    MOD_ENTRY(ISO8859_13_R, MOD_8BITS, iso8859_13_r),
    MOD_ENTRY(ISO8859_14_R, MOD_8BITS, iso8859_14_r),
    MOD_ENTRY(ISO8859_15_R, MOD_8BITS, iso8859_15_r),
    MOD_ENTRY(ISO8859_16_R, MOD_8BITS, iso8859_16_r),
    MOD_ENTRY(TCVN5712_3_1993, MOD_8BITS, tcvn5712_3_1993),
    MOD_ENTRY(VISCII, MOD_8BITS, viscii),
    MOD_ENTRY(KOI8_R, MOD_8BITS, koi8_r),
    MOD_ENTRY(KOI8_U, MOD_8BITS, koi8_u),
    {ISCII_ASSAMESE, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_assamese)},
    {ISCII_BENGALI, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_bengali)},
    {ISCII_GUJARATI, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_gujarati)},
    {ISCII_HINDI, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_hindi)},
    {ISCII_KANNADA, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_kannada)},
    {ISCII_MALAYALAM, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_malayalam)},
    {ISCII_ORIYA, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_oriya)},
    {ISCII_PUNJABI, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_punjabi)},
    {ISCII_TAMIL, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_tamil)},
    {ISCII_TELUGU, FROM(MOD_8BITS, iscii), TO(MOD_8BITS, iscii_telugu)},
    MOD_ENTRY(KOI8_T, MOD_8BITS, koi8_t),
    MOD_ENTRY(GEORGIAN_PS, MOD_8BITS, georgian_ps),
    MOD_ENTRY(CP1250, MOD_8BITS, cp1250),
    MOD_ENTRY(CP1251, MOD_8BITS, cp1251),
    MOD_ENTRY(CP1252, MOD_8BITS, cp1252),
    MOD_ENTRY(CP1253, MOD_8BITS, cp1253),
    MOD_ENTRY(CP1254, MOD_8BITS, cp1254),
    MOD_ENTRY(CP1255, MOD_8BITS, cp1255),
    MOD_ENTRY(CP1256, MOD_8BITS, cp1256),
    MOD_ENTRY(CP1257, MOD_8BITS, cp1257),
    MOD_ENTRY(CP1258, MOD_8BITS, cp1258),
    {CP874, cp874_from_ucs4, cp874_to_ucs4},
    {JISX0201_ROMAN, jisx0201_roman_from_ucs4, jisx0201_roman_to_ucs4},
    {JISX0201_KATA, jisx0201_kata_from_ucs4, jisx0201_kata_to_ucs4},
    MOD_ENTRY(JISX0208_1983, MOD_JAJP, jisx0208_1983),
    MOD_ENTRY(JISX0212_1990, MOD_JAJP, jisx0212_1990),
    MOD_ENTRY(JISX0213_2000_1, MOD_JAJP, jisx0213_2000_1),
    MOD_ENTRY(JISX0213_2000_2, MOD_JAJP, jisx0213_2000_2),
    MOD_ENTRY(JISX0208_NEC_EXT, MOD_JAJP, jisx0208_nec_ext),
    MOD_ENTRY(JISX0208_NECIBM_EXT, MOD_JAJP, jisx0208_necibm_ext),
    MOD_ENTRY(SJIS_IBM_EXT, MOD_JAJP, sjis_ibm_ext),
    {GB2312_80, gb2312_from_ucs4, gb2312_to_ucs4},
    MOD_ENTRY(GBK, MOD_ZH, gbk),
    MOD_ENTRY(CNS11643_1992_1, MOD_ZH, cns11643_1992_1),
    MOD_ENTRY(CNS11643_1992_2, MOD_ZH, cns11643_1992_2),
    MOD_ENTRY(CNS11643_1992_3, MOD_ZH, cns11643_1992_3),
    MOD_ENTRY(BIG5, MOD_ZH, big5),
    MOD_ENTRY(HKSCS, MOD_ZH, hkscs),
    {KSC5601_1987, ksc5601_from_ucs4, ksc5601_to_ucs4},
    MOD_ENTRY(UHC, MOD_KOKR, uhc),
    {JOHAB, johab_from_ucs4, johab_to_ucs4},
    // Last, so that a character another set also holds is found there first.
    MOD_ENTRY(CNS11643_1992_4, MOD_ZH, cns11643_1992_4),
    MOD_ENTRY(CNS11643_1992_5, MOD_ZH, cns11643_1992_5),
    MOD_ENTRY(CNS11643_1992_6, MOD_ZH, cns11643_1992_6),
    MOD_ENTRY(CNS11643_1992_7, MOD_ZH, cns11643_1992_7),
};
constexpr int map_table_size = sizeof(map_table) / sizeof(map_table[0]);
static_assert(map_table_size == 64, "the mapping table has 64 entries");

// Entry of each charset identifier (0..511), -1 when it has none: the
// lookup by charset is one load instead of a search.
struct cs_index_t {
  int8_t entry[512];
};
constexpr cs_index_t make_cs_index() {
  cs_index_t idx{};
  for (int i = 0; i < 512; i++) idx.entry[i] = -1;
  for (int i = 0; i < map_table_size; i++) idx.entry[map_table[i].cs] = static_cast<int8_t>(i);
  return idx;
}
constexpr cs_index_t cs_index = make_cs_index();

inline const map_entry *find_entry(int cs) {
  if (cs < 0 || cs >= 512) return nullptr;
  int i = cs_index.entry[cs];
  return i < 0 ? nullptr : &map_table[i];
}

inline bool is_iso2022_cs(int cs) { return (cs & 0xFF) <= 0x9F; }

// ef_map_ucs4_to and ef_map_ucs4_to_iso2022cs answer with the first entry
// in table order that holds the code point. They remember that answer per
// BMP code point (size 0 not yet known, 0xFF held by none), so a repeated
// character costs one load and the result never depends on what was mapped
// before.
lazy_pages<ef_char> answers_any;
lazy_pages<ef_char> answers_iso2022;
constexpr unsigned char answer_none = 0xFF;

template <bool Iso2022Only>
int search_table(ef_char *dst, uint32_t ucs4) {
  for (int i = 0; i < map_table_size; i++) {
    if (Iso2022Only && !is_iso2022_cs(map_table[i].cs)) continue;
    if (map_table[i].from_ucs4(dst, ucs4)) return 1;
  }
  return 0;
}

template <bool Iso2022Only>
int search_table_cached(lazy_pages<ef_char> &cache, ef_char *dst, uint32_t ucs4) {
  if (ucs4 >= 0x10000) return search_table<Iso2022Only>(dst, ucs4);
  ef_char answer = cache.get(ucs4);
  if (answer.size == 0) {
    if (!search_table<Iso2022Only>(&answer, ucs4))
      answer = ef_char{{0, 0, 0, 0}, answer_none, 0, 0};
    cache.put(ucs4, answer);
  }
  if (answer.size == answer_none) return 0;
  *dst = answer;
  return 1;
}

// ---- preference lists ----

constexpr ef_map_ucs4_to_func_t list_japanese[] = {
    jisx0201_roman_from_ucs4,        jisx0201_kata_from_ucs4,
    FROM(MOD_JAJP, jisx0208_1983),   FROM(MOD_JAJP, jisx0212_1990),
    FROM(MOD_JAJP, jisx0213_2000_1), FROM(MOD_JAJP, jisx0213_2000_2)};
constexpr ef_map_ucs4_to_func_t list_japanese_jisx0208[] = {
    jisx0201_roman_from_ucs4, jisx0201_kata_from_ucs4, FROM(MOD_JAJP, jisx0208_1983),
    FROM(MOD_JAJP, jisx0212_1990)};
constexpr ef_map_ucs4_to_func_t list_japanese_jisx0213[] = {
    jisx0201_roman_from_ucs4, jisx0201_kata_from_ucs4, FROM(MOD_JAJP, jisx0208_1983),
    FROM(MOD_JAJP, jisx0213_2000_1), FROM(MOD_JAJP, jisx0213_2000_2)};
constexpr ef_map_ucs4_to_func_t list_korean[] = {johab_from_ucs4, ksc5601_from_ucs4,
                                                 FROM(MOD_KOKR, uhc)};
constexpr ef_map_ucs4_to_func_t list_simplified_chinese[] = {gb2312_from_ucs4, FROM(MOD_ZH, gbk)};
constexpr ef_map_ucs4_to_func_t list_traditional_chinese[] = {FROM(MOD_ZH, big5),
                                                              FROM(MOD_ZH, cns11643_1992_1),
                                                              FROM(MOD_ZH, cns11643_1992_2),
                                                              FROM(MOD_ZH, cns11643_1992_3),
                                                              FROM(MOD_ZH, cns11643_1992_4),
                                                              FROM(MOD_ZH, cns11643_1992_5),
                                                              FROM(MOD_ZH, cns11643_1992_6),
                                                              FROM(MOD_ZH, cns11643_1992_7)};
constexpr ef_map_ucs4_to_func_t list_hong_kong[] = {FROM(MOD_ZH, hkscs), FROM(MOD_ZH, big5)};
constexpr ef_map_ucs4_to_func_t list_russian[] = {FROM(MOD_8BITS, koi8_r),
                                                  FROM(MOD_8BITS, iso8859_5_r)};
constexpr ef_map_ucs4_to_func_t list_tajik[] = {FROM(MOD_8BITS, koi8_t),
                                                FROM(MOD_8BITS, iso8859_5_r)};
constexpr ef_map_ucs4_to_func_t list_ukrainian[] = {FROM(MOD_8BITS, koi8_u),
                                                    FROM(MOD_8BITS, iso8859_5_r)};
constexpr ef_map_ucs4_to_func_t list_vietnamese[] = {FROM(MOD_8BITS, tcvn5712_3_1993),
                                                     FROM(MOD_8BITS, viscii)};

struct func_list {
  const ef_map_ucs4_to_func_t *funcs;
  size_t count;
};
#define LIST(a) \
  { a, sizeof(a) / sizeof(a[0]) }
constexpr func_list lists[] = {LIST(list_japanese),
                               LIST(list_korean),
                               LIST(list_simplified_chinese),
                               LIST(list_traditional_chinese),
                               LIST(list_hong_kong),
                               LIST(list_russian),
                               LIST(list_tajik),
                               LIST(list_ukrainian),
                               LIST(list_vietnamese),
                               LIST(list_japanese_jisx0208),
                               LIST(list_japanese_jisx0213)};

constexpr struct {
  const char *lang;
  const char *country;  // null: any
  pref_list list;
} locale_table[] = {
    {"ja", nullptr, pref_list::japanese},         {"ko", nullptr, pref_list::korean},
    {"ru", nullptr, pref_list::russian},          {"tg", nullptr, pref_list::tajik},
    {"uk", nullptr, pref_list::ukrainian},        {"vi", nullptr, pref_list::vietnamese},
    {"zh", "CN", pref_list::simplified_chinese},  {"zh", "HK", pref_list::hong_kong},
    {"zh", "TW", pref_list::traditional_chinese}, {"zh", nullptr, pref_list::traditional_chinese},
};

// The list of the locale, chosen on first use (-2 not yet, -1 none);
// threads choosing it at once find the same.
std::atomic<int> locale_list_index{-2};

const func_list *get_locale_list() {
  int i = locale_list_index.load(std::memory_order_acquire);
  if (i == -2) {
    i = -1;
    const char *lang = bl_get_lang();
    const char *country = bl_get_country();
    for (auto &row : locale_table) {
      if (lang && strcmp(row.lang, lang) == 0 &&
          (!row.country || (country && strcmp(row.country, country) == 0))) {
        i = static_cast<int>(row.list);
        break;
      }
    }
    locale_list_index.store(i, std::memory_order_release);
  }
  return i < 0 ? nullptr : &lists[i];
}

inline void relabel(ef_char *dst, const ef_char *src, unsigned char b0, unsigned char b1, int cs) {
  dst->ch[0] = b0;
  dst->ch[1] = b1;
  dst->ch[2] = dst->ch[3] = 0;
  dst->size = 2;
  dst->property = src->property;
  dst->cs = static_cast<int16_t>(cs);
}

inline bool in_gr94(const ef_char *c) {
  return c->size == 2 && c->ch[0] >= 0xA1 && c->ch[0] <= 0xFE && c->ch[1] >= 0xA1 &&
         c->ch[1] <= 0xFE;
}

}  // namespace

int map_ucs4_to_johab_letter(ef_char *dst, uint32_t ucs4) {
  if (ucs4 < 0x3131 || ucs4 > 0x3163) return 0;
  set_code(dst, johab_jamo[ucs4 - 0x3131], 2, JOHAB);
  return 1;
}

int map_ucs4_to_list(ef_char *dst, uint32_t ucs4, pref_list list) {
  const func_list &l = lists[static_cast<int>(list)];
  return ef_map_ucs4_to_with_funcs(dst, ucs4, l.funcs, l.count);
}

int map_gbk_to_gb2312_80(ef_char *dst, const ef_char *src) {
  if (!in_gr94(src)) return 0;
  relabel(dst, src, src->ch[0] & 0x7F, src->ch[1] & 0x7F, GB2312_80);
  return 1;
}

int map_gb2312_80_to_gbk(ef_char *dst, const ef_char *src) {
  relabel(dst, src, src->ch[0] | 0x80, src->ch[1] | 0x80, GBK);
  return 1;
}

int map_ksc5601_1987_to_uhc(ef_char *dst, const ef_char *src) {
  relabel(dst, src, src->ch[0] | 0x80, src->ch[1] | 0x80, UHC);
  return 1;
}

int map_jisx0208_1983_to_jisx0213_2000_1(ef_char *dst, const ef_char *src) {
  relabel(dst, src, src->ch[0], src->ch[1], JISX0213_2000_1);
  return 1;
}

int map_jisx0213_2000_1_to_jisx0208_1983(ef_char *dst, const ef_char *src) {
  relabel(dst, src, src->ch[0], src->ch[1], JISX0208_1983);
  return 1;
}

int map_uhc_to_johab(ef_char *dst, const ef_char *src) {
  return fwd_char<MOD_KOKR, s_ef_map_uhc_to_johab>(dst, src);
}

int map_to_iso2022(ef_char *ch) {
  ef_char out;
  switch (ch->cs) {
    case ISO10646_UCS4:
      if (!ef_map_ucs4_to_iso2022cs(&out, ef_bytes_to_int(ch->ch, ch->size))) return 0;
      break;
    case VISCII:
      if (!ef_map_via_ucs(&out, ch, TCVN5712_3_1993)) return 0;
      break;
    case KOI8_R:
    case KOI8_U:
    case KOI8_T:
      if (!ef_map_via_ucs(&out, ch, ISO8859_5_R)) return 0;
      break;
    case GBK:
      if (!map_gbk_to_gb2312_80(&out, ch)) return 0;
      break;
    case JOHAB:
      if (!ef_map_johab_to_uhc(&out, ch)) {
        // Letters and the syllables the table does not pair: through UCS-4.
        if (!ef_map_via_ucs(&out, ch, KSC5601_1987)) return 0;
        break;
      }
      *ch = out;
      if (!ef_map_uhc_to_ksc5601_1987(&out, ch)) return 0;
      break;
    case UHC:
      if (!ef_map_uhc_to_ksc5601_1987(&out, ch)) return 0;
      break;
    case HKSCS:
      ch->cs = BIG5;
      [[fallthrough]];
    case BIG5:
      if (!ef_map_via_ucs(&out, ch, CNS11643_1992_1) &&
          !ef_map_via_ucs(&out, ch, CNS11643_1992_2)) {
        return 0;
      }
      break;
    default:
      return 0;
  }
  *ch = out;
  return 1;
}

}  // namespace tessel

using namespace tessel;

extern "C" {

EF_EXPORT int ef_map_to_ucs4(ef_char *dst, const ef_char *src) {
  if (src->cs == ISO10646_UCS4) {
    *dst = *src;
    return 1;
  }
  const map_entry *e = find_entry(src->cs);
  if (!e) return 0;
  return e->to_ucs4(dst, static_cast<uint16_t>(ef_bytes_to_int(src->ch, src->size) & 0xFFFF));
}

EF_EXPORT int ef_map_ucs4_to_cs(ef_char *dst, uint32_t ucs4, ef_charset cs) {
  const map_entry *e = find_entry(cs);
  return e ? e->from_ucs4(dst, ucs4) : 0;
}

EF_EXPORT int ef_map_ucs4_to_with_funcs(ef_char *dst, uint32_t ucs4,
                                        const ef_map_ucs4_to_func_t *funcs, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (funcs[i](dst, ucs4)) return 1;
  }
  return 0;
}

EF_EXPORT int ef_map_ucs4_to(ef_char *dst, uint32_t ucs4) {
  return search_table_cached<false>(answers_any, dst, ucs4);
}

EF_EXPORT int ef_map_ucs4_to_iso2022cs(ef_char *dst, uint32_t ucs4) {
  return search_table_cached<true>(answers_iso2022, dst, ucs4);
}

EF_EXPORT int ef_map_via_ucs(ef_char *dst, const ef_char *src, ef_charset cs) {
  ef_char u;
  if (!ef_map_to_ucs4(&u, src)) return 0;
  return ef_map_ucs4_to_cs(dst, ef_bytes_to_int(u.ch, u.size), cs);
}

EF_EXPORT int ef_map_locale_ucs4_to(ef_char *dst, uint32_t ucs4) {
  const func_list *l = get_locale_list();
  if (l && ef_map_ucs4_to_with_funcs(dst, ucs4, l->funcs, l->count)) return 1;
  return ef_map_ucs4_to(dst, ucs4);
}

EF_EXPORT int ef_map_ucs4_to_iscii(ef_char *dst, uint32_t ucs4) {
  return fwd_from<MOD_8BITS, s_ef_map_ucs4_to_iscii>(dst, ucs4);
}

EF_EXPORT int ef_map_johab_to_uhc(ef_char *dst, const ef_char *src) {
  return fwd_char<MOD_KOKR, s_ef_map_johab_to_uhc>(dst, src);
}

EF_EXPORT int ef_map_uhc_to_ksc5601_1987(ef_char *dst, const ef_char *src) {
  if (src->cs != UHC || !in_gr94(src)) return 0;
  relabel(dst, src, src->ch[0] & 0x7F, src->ch[1] & 0x7F, KSC5601_1987);
  return 1;
}

EF_EXPORT const char *ef_map_unloaded_module(const char **tried) {
  for (const module_slot &m : modules) {
    if (m.failed.load(std::memory_order_acquire) == 1) {
      if (tried) *tried = m.tried_dirs ? m.tried_dirs : "";
      return m.name;
    }
  }
  if (tried) *tried = nullptr;
  return nullptr;
}

}  // extern "C"
