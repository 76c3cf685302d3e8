// Types key sequences through ime-kbd as a terminal host would and prints
// what the plug-in commits. The host side here is as small as ime-kbd
// allows: a UTF-8 terminal, an ASCII status-text parser and a status window
// that prints its text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <im/ui_im.h>
#include <ombu/bl_dl.h>
#include <ombu/bl_locale.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>

#ifndef QUILLON_PLUGIN_DIR
#define QUILLON_PLUGIN_DIR ""
#endif

namespace {

std::string g_committed;
std::string g_status;

int encoding_by_name(const char *name) {
  if (strcmp(name, "UTF-8") == 0) return UI_IM_ENCODING_UTF8;
  if (strcmp(name, "ISO-8859-1") == 0) return UI_IM_ENCODING_ASCII;
  return UI_IM_ENCODING_UNKNOWN;
}
// Null for other identifiers, the ISCII ones included. ime_kbd_new then returns null for an ISCII
// or unknown layout, so no instance gets as far as the keymap slots that g_syms leaves null.
ef_parser *parser_new(int id) {
  if (id == UI_IM_ENCODING_UTF8) return ef_utf8_parser_new();
  if (id == UI_IM_ENCODING_ASCII) return ef_iso8859_1_parser_new();
  return nullptr;
}
ef_conv *conv_new(int id) { return id == UI_IM_ENCODING_UTF8 ? ef_utf8_conv_new() : nullptr; }

int win_close(ui_im_status_window *w) {
  free(w);
  return 1;
}
int win_show(ui_im_status_window *) { return 1; }
int win_move(ui_im_status_window *, int, int) { return 1; }
// Copies the text, so main can still print it after the call. The parser can be ignored because
// the status texts of ime-kbd are plain ASCII.
int win_set_text(ui_im_status_window *, ef_parser *, const unsigned char *text) {
  g_status = reinterpret_cast<const char *>(text);
  return 1;
}
ui_im_status_window *status_window_new(void *, void *, void *, int, int, int, int) {
  auto *w = static_cast<ui_im_status_window *>(calloc(1, sizeof(ui_im_status_window)));
  if (!w) return nullptr;
  *w = {win_close, win_show, win_show, win_move, win_set_text};
  return w;
}

int query_spot(void *, vt_char *, int, int *x, int *y) {
  *x = *y = 0;
  return 1;
}
int zero(void *) { return 0; }
void paint(void *, vt_char *, unsigned int, int) {}
void commit(void *, const unsigned char *bytes, size_t len) {
  g_committed.append(reinterpret_cast<const char *>(bytes), len);
}

// Filled by position, so the order must follow the struct. Counting from 0, slots 7 to 9 are the
// ISCII keymap functions and slot 13 opens the status window.
ui_im_export_syms g_syms = {
    nullptr, nullptr, nullptr, nullptr,    nullptr,  encoding_by_name, nullptr,
    nullptr, nullptr, nullptr, parser_new, conv_new, nullptr,          status_window_new,
};
ui_im_event_listener g_listener = {nullptr, query_spot, zero,   zero, paint,
                                   nullptr, nullptr,    commit, zero};

}  // namespace

int main(int argc, char **argv) {
  // ime-kbd consults the locale when it does not recognise the layout name. Fixing it to C keeps
  // the user's environment from choosing a layout for a mistyped name.
  bl_locale_init("C");
  bl_dl_handle_t module = bl_dl_open(QUILLON_PLUGIN_DIR, "ime-kbd");
  if (!module) module = bl_dl_open("", "ime-kbd");
  if (!module) {
    fprintf(stderr, "kbd_typing: cannot load ime-kbd\n");
    return 1;
  }
  auto im_new = reinterpret_cast<ui_im_new_func>(bl_dl_func_symbol(module, "ime_kbd_new"));
  if (!im_new) return 1;

  // layout, keys; or the pairs given on the command line.
  if (argc % 2 == 0) {  // a layout without its keys
    // argc counts the program name too, so complete pairs make it odd: "arabic" alone gives 2 and
    // ends here.
    fprintf(stderr, "usage: kbd_typing [arabic|hebrew KEYS]...\n");
    return 2;
  }
  const char *defaults[] = {"arabic", "sbl", "hebrew", "akuo", "arabic", "lvpfh<C-c>"};
  const char **pairs = argc > 2 ? const_cast<const char **>(argv + 1) : defaults;
  // Without arguments the three default pairs run; with two pairs argc is 5 and (5 - 1) / 2 = 2.
  int count = argc > 2 ? (argc - 1) / 2 : 3;
  int status = 0;
  for (int i = 0; i < count; i++) {
    const char *layout = pairs[2 * i], *keys = pairs[2 * i + 1];
    ui_im *im = im_new(IM_API_MAGIC, UI_IM_ENCODING_UTF8, &g_syms, layout);
    if (!im) {
      // This host has no ISCII keyboard maps and no ISCII parser, so only
      // the two layouts with tables of their own start here.
      fprintf(stderr, "kbd_typing: ime-kbd does not start with '%s' here (arabic or hebrew)\n",
              layout);
      status = 1;
      continue;
    }
    // The plug-in leaves these common fields to the host. They must be set before toggle_mode,
    // which opens the status window through them.
    im->listener = &g_listener;
    im->status_window = nullptr;
    im->candidate_window = nullptr;
    im->preedit = ui_im_preedit{};
    g_committed.clear();
    // A new instance starts switched off and would pass each key through.
    im->toggle_mode(im);
    std::string passed;
    for (const char *p = keys; *p; p++) {
      // "<C-x>" is Control+x.
      unsigned char ch = static_cast<unsigned char>(*p);
      ui_im_key_event ev = {0};
      if (strncmp(p, "<C-", 3) == 0 && p[3] && p[4] == '>') {
        // Control keeps the low five bits: 'c' is 0x63, which gives 0x03. Moving p by 4 lands on
        // '>', and the loop's own step goes past it.
        ch = static_cast<unsigned char>(p[3]) & 0x1F;
        ev.state = UI_IM_CONTROL_MASK;
        p += 4;
      } else if (ch >= 'A' && ch <= 'Z') {
        ev.state = UI_IM_SHIFT_MASK;
      }
      if (im->handle_key(im, ch, 0, &ev) != 0) {
        // A nonzero result means the plug-in did not take the key. Control bytes are shown in
        // caret form: 0x03 + '@' (0x40) is 'C', so <C-c> prints as ^C.
        if (ch < 0x20) {
          passed += '^';
          passed += static_cast<char>(ch + '@');
        } else {
          passed += static_cast<char>(ch);
        }
      }
    }
    printf("%-7s [%s] keys \"%s\" -> committed \"%s\"", layout, g_status.c_str(), keys,
           g_committed.c_str());
    if (!passed.empty()) printf(", passed to the terminal \"%s\"", passed.c_str());
    printf("\n");
    // The plug-in's delete_im does not close the window, and the pointer to it lives in the
    // instance, so closing has to come first.
    if (im->status_window) im->status_window->close(im->status_window);
    im->delete_im(im);
  }
  // The instances' function pointers lead into the module, so it is closed after the last one is
  // deleted.
  bl_dl_close(module);
  return status;
}
