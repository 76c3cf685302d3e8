// ime-kbd: keys of a US keyboard as Arabic, Hebrew or Indic (ISCII) text.
// No preedit: every accepted key is converted into the terminal encoding
// at once and committed; a status window names the active layout.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ombu/bl_debug.h>
#include <ombu/bl_locale.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_utf16_parser.h>

#include "im_common.h"
#include "kbd_tables.h"

namespace kbd {
namespace {

enum layout_kind { LAYOUT_NONE = 0, LAYOUT_ARABIC = 1, LAYOUT_HEBREW = 2, LAYOUT_ISCII = 3 };
// Arabic and Hebrew switch between MODE_OFF and MODE_ON; ISCII goes from MODE_OFF to MODE_INSCRIPT
// to MODE_PHONETIC and back.
enum mode_kind { MODE_OFF = 0, MODE_ON = 1, MODE_INSCRIPT = 2, MODE_PHONETIC = 3 };

struct kbd_im {
  ui_im im;  // first: the host sees only this part
  int layout;
  int mode;
  // ISCII layouts only: non-null exactly while the mode is on. handle_key relies on this and does
  // not test the pointer.
  void *keymap;
  // Reads UTF-16 big-endian for Arabic and Hebrew, and ISCII bytes otherwise. Owned by the
  // instance, as is conv.
  ef_parser *key_parser;
  ef_conv *conv;
  uint64_t told[2];  // keys (0..127) already reported as giving nothing the terminal can hold
};

// Module-wide state.
imcommon::im_module g_module;
ef_parser *g_status_parser = nullptr;  // host_parser_new(0): the status texts are ASCII
// True while g_status_parser is held, which the instances share.
bool g_initialised = false;

kbd_im *of(ui_im *im) { return reinterpret_cast<kbd_im *>(im); }

// Converts and commits the key parser's characters. What the terminal
// encoding cannot hold is dropped (the converter's hook, set at creation
// when the host left it empty, counts it) and said once per key and
// instance, so that a key that sends nothing is not lost silently.
void commit_key(kbd_im *k, unsigned char key) {
  k->conv->init(k->conv);
  imcommon::im_lost lost;
  imcommon::im_commit(&k->im, k->conv, k->key_parser, &lost);
  if (lost.count == 0) return;
  // Two 64-bit words cover keys 0 to 127: 'I' is 73, so it uses bit 73 & 63 = 9 of told[73 >> 6],
  // which is told[1]. handle_key lets no key above 0x7E get here.
  uint64_t bit = uint64_t{1} << (key & 63);
  uint64_t &told = k->told[(key >> 6) & 1];
  if (told & bit) return;
  told |= bit;
  ef_char u;
  // The message names the first lost character by code point where it maps to Unicode, as in
  // U+00F7 for Arabic 'I' on ISO-8859-6; otherwise it names just the key.
  if (ef_map_to_ucs4(&u, &lost.first)) {
    bl_warn_printf("ime-kbd: the terminal encoding cannot hold U+%04X of key '%c'; %s.\n",
                   ef_bytes_to_int(u.ch, u.size), key,
                   lost.count == 1 ? "it was not sent" : "those characters were not sent");
  } else {
    bl_warn_printf(
        "ime-kbd: the terminal encoding cannot hold what key '%c' gives; it was not sent.\n", key);
  }
}

// A null s matches nothing, so callers may pass on a missing locale or encoding name unchecked.
bool starts_with(const char *s, const char *prefix) {
  return s && strncmp(s, prefix, strlen(prefix)) == 0;
}

bool is_iscii_encoding(int encoding) {
  return encoding >= UI_IM_ENCODING_ISCII_FIRST && encoding <= UI_IM_ENCODING_ISCII_LAST;
}

// The engine argument wins over the locale, and the locale over the terminal encoding. "arabic"
// and "hebrew" must match exactly, so "arabicx" falls through to the locale, while "iscii" is a
// prefix and "isciifoo" still selects ISCII.
int choose_layout(const char *engine, int term_encoding) {
  if (engine) {
    if (strcmp(engine, "arabic") == 0) return LAYOUT_ARABIC;
    if (strcmp(engine, "hebrew") == 0) return LAYOUT_HEBREW;
    if (starts_with(engine, "iscii")) return LAYOUT_ISCII;
  }
  const char *locale = bl_get_locale();
  if (starts_with(locale, "ar")) return LAYOUT_ARABIC;
  if (starts_with(locale, "he")) return LAYOUT_HEBREW;
  if (is_iscii_encoding(term_encoding)) return LAYOUT_ISCII;
  return LAYOUT_NONE;
}

// Keys pass through unless only Shift (or nothing) is held.
bool plain_or_shifted(const ui_im_key_event *event) {
  return !event || (event->state & ~UI_IM_SHIFT_MASK) == 0;
}

// Called after a deletion and after a failed creation. The shared parser stays while another
// instance lives; once none does, clearing the flag makes the next ime_kbd_new request a new one.
void release_module_if_idle(const ui_im_export_syms *syms) {
  if (g_module.count() != 0) return;
  if (g_status_parser) g_status_parser->destroy(g_status_parser);
  g_status_parser = nullptr;
  g_initialised = false;
}

// Returns the number of instances left. The count must drop before release_module_if_idle looks at
// it, or the last deletion would keep the shared parser.
int delete_im(ui_im *im) {
  kbd_im *k = of(im);
  const ui_im_export_syms *syms = g_module.syms();
  if (k->keymap) syms->host_iscii_keymap_destroy(k->keymap);
  if (k->key_parser) k->key_parser->destroy(k->key_parser);
  if (k->conv) k->conv->destroy(k->conv);
  free(k);
  unsigned int left = g_module.instance_removed();
  release_module_if_idle(syms);
  return static_cast<int>(left);
}

// Returns 1 to pass the key to the terminal and 0 when it is taken. A key whose characters the
// terminal cannot hold is still taken, although nothing is sent.
int handle_key(ui_im *im, unsigned char ch, uint32_t sym, ui_im_key_event *event) {
  kbd_im *k = of(im);
  // The parser reads from buf until the commit below is done.
  unsigned char buf[512];
  if (k->layout == LAYOUT_ISCII || k->layout == LAYOUT_NONE) {
    // LAYOUT_NONE ends here, since toggle_mode cannot switch it on. The range leaves space,
    // control characters and bytes above 0x7E to the terminal.
    if (k->mode == MODE_OFF || !plain_or_shifted(event) || ch < 0x21 || ch > 0x7E) return 1;
    unsigned char key = ch;
    // The keymap carries state between keys: in phonetic mode "a" then "i" yields a backspace and
    // a new vowel, so one keymap must serve the whole sequence.
    size_t n = g_module.syms()->host_iscii_keymap_map(k->keymap, buf, sizeof(buf), &key, 1);
    if (n > sizeof(buf)) n = sizeof(buf);
    k->key_parser->init(k->key_parser);
    k->key_parser->set_input(k->key_parser, buf, n);
  } else {
    if (k->mode != MODE_ON || !plain_or_shifted(event)) return 1;
    const char16_t *out =
        k->layout == LAYOUT_ARABIC ? key_output(kArabic, ch) : key_output(kHebrew, ch);
    if (!out) return 1;
    // The entry as UTF-16 big-endian bytes for the key parser.
    size_t n = 0;
    // Arabic 'b' is U+0644 U+0627 and becomes 06 44 06 27, so n ends at 4, which is also the limit
    // of 2 * kMaxKeyOutput.
    for (; *out && n + 2 <= 2 * kMaxKeyOutput; out++) {
      buf[n++] = static_cast<unsigned char>(*out >> 8);
      buf[n++] = static_cast<unsigned char>(*out & 0xFF);
    }
    k->key_parser->init(k->key_parser);
    k->key_parser->set_input(k->key_parser, buf, n);
  }
  commit_key(k, ch);
  return 0;
}

const char *status_text(const kbd_im *k) {
  switch (k->mode) {
    case MODE_ON:
      return k->layout == LAYOUT_ARABIC ? "Arabic" : "Hebrew";
    case MODE_INSCRIPT:
      return "ISCII:inscript";
    case MODE_PHONETIC:
      return "ISCII:phonetic";
    default:
      return "";
  }
}

// Returns 0 when there is no layout, otherwise the result of the window call. If the window cannot
// be opened the result is 0 but the mode stays on and keys are converted.
int toggle_mode(ui_im *im) {
  kbd_im *k = of(im);
  const ui_im_export_syms *syms = g_module.syms();
  if (k->layout == LAYOUT_NONE) return 0;
  if (k->layout == LAYOUT_ISCII) {
    // The old keymap goes on every toggle, because inscript and phonetic need different ones.
    // Leaving phonetic mode therefore ends with a null keymap.
    if (k->keymap) {
      syms->host_iscii_keymap_destroy(k->keymap);
      k->keymap = nullptr;
    }
    if (k->mode == MODE_OFF) {
      k->mode = MODE_INSCRIPT;
      k->keymap = syms->host_iscii_keymap_new(1);
    } else if (k->mode == MODE_INSCRIPT) {
      k->mode = MODE_PHONETIC;
      k->keymap = syms->host_iscii_keymap_new(0);
    } else {
      k->mode = MODE_OFF;
    }
    // A keymap that could not be loaded turns the mode off, so handle_key does not map through a
    // null one.
    if (!k->keymap) k->mode = MODE_OFF;
  } else {
    k->mode = k->mode == MODE_OFF ? MODE_ON : MODE_OFF;
  }
  if (k->mode == MODE_OFF) {
    imcommon::im_status_close(im);
    return 1;
  }
  return imcommon::im_status_set_text(im, syms, g_status_parser,
                                      reinterpret_cast<const unsigned char *>(status_text(k)),
                                      imcommon::im_status_spot::fixed);
}

int is_on(ui_im *im) { return of(im)->mode != MODE_OFF; }
void focus_in(ui_im *im) { imcommon::im_status_show(im, true); }
void focus_out(ui_im *im) { imcommon::im_status_show(im, false); }

// Entry i belongs to label i in ime_kbd_get_info, so both lists must keep the same order. The
// empty first entry matches no engine name in choose_layout and leaves the choice to the locale
// and the terminal.
const char *const kArgs[] = {
    "",
    "arabic",
    "hebrew",
    "isciiassamese",
    "isciibengali",
    "isciigujarati",
    "isciihindi",
    "isciikannada",
    "isciimalayalam",
    "isciioriya",
    "isciipunjabi",
    "isciitamil",
    "isciitelugu",
};
constexpr uint32_t kNumArgs = sizeof(kArgs) / sizeof(kArgs[0]);

}  // namespace
}  // namespace kbd

using namespace kbd;

extern "C" {

UI_IM_EXPORT im_info *ime_kbd_get_info(const char *locale, const char *encoding_name) {
  char indic[64];
  const char *auto_label = "unknown";
  if (starts_with(locale, "ar")) {
    auto_label = "Arabic";
  } else if (starts_with(locale, "he")) {
    auto_label = "Hebrew";
  } else if (starts_with(encoding_name, "ISCII")) {
    // Skips the five letters of "ISCII": "ISCIIHINDI" gives "Indic (HINDI)" and "ISCII-DEV" gives
    // "Indic (-DEV)".
    snprintf(indic, sizeof(indic), "Indic (%s)", encoding_name + 5);
    auto_label = indic;
  }
  const char *labels[kNumArgs] = {
      auto_label,          "Arabic",           "Hebrew",          "Indic (ASSAMESE)",
      "Indic (BENGALI)",   "Indic (GUJARATI)", "Indic (HINDI)",   "Indic (KANNADA)",
      "Indic (MALAYALAM)", "Indic (ORIYA)",    "Indic (PUNJABI)", "Indic (TAMIL)",
      "Indic (TELUGU)",
  };
  return imcommon::im_info_new("kbd", "keyboard", kNumArgs, kArgs, labels);
}

UI_IM_EXPORT ui_im *ime_kbd_new(uint64_t magic, int term_encoding, ui_im_export_syms *table,
                                const char *engine) {
  if (!imcommon::im_api_is_compatible(magic)) return nullptr;
  ui_im_export_syms *syms = g_module.begin(table);
  if (!syms) return nullptr;
  int layout = choose_layout(engine, term_encoding);

  if (!g_initialised) {
    // On failure the flag stays false, so the next call tries again.
    if (!(g_status_parser = syms->host_parser_new(UI_IM_ENCODING_ASCII))) return nullptr;
    g_initialised = true;
  }
  // Zeroed memory gives a null keymap and an empty told set, which delete_im and commit_key depend
  // on.
  kbd_im *k = static_cast<kbd_im *>(calloc(1, sizeof(kbd_im)));
  if (!k) {
    release_module_if_idle(syms);
    return nullptr;
  }
  k->layout = layout;
  k->mode = MODE_OFF;
  if (layout == LAYOUT_ARABIC || layout == LAYOUT_HEBREW) {
    k->key_parser = ef_utf16_parser_new();
  } else {
    // An ISCII terminal's own encoding decides how keymap bytes are read, even against the engine.
    // Otherwise the engine name is looked up as an encoding: "isciibengali" gives ISCII-BNG, while
    // the unknown "isciifoo" falls back to the default.
    int e = term_encoding;
    if (!is_iscii_encoding(e)) {
      e = engine ? syms->host_encoding_by_name(engine) : UI_IM_ENCODING_UNKNOWN;
      if (e == UI_IM_ENCODING_UNKNOWN) e = UI_IM_ENCODING_ISCII_DEFAULT;
    }
    k->key_parser = syms->host_parser_new(e);
  }
  if (k->key_parser) k->conv = syms->host_conv_new(term_encoding);
  imcommon::im_count_lost(k->conv);
  if (!k->key_parser || !k->conv) {
    if (k->key_parser) k->key_parser->destroy(k->key_parser);
    free(k);
    // This instance has not been counted yet, so the shared parser is released here only if no
    // other instance is alive.
    release_module_if_idle(syms);
    return nullptr;
  }
  k->im.delete_im = delete_im;
  k->im.handle_key = handle_key;
  k->im.toggle_mode = toggle_mode;
  k->im.is_on = is_on;
  k->im.focus_in = focus_in;
  k->im.focus_out = focus_out;
  // Counted last, when nothing can fail any more; the early returns above need no matching
  // instance_removed.
  g_module.instance_added();
  return &k->im;
}

}  // extern "C"
