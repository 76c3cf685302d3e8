// The terminal host's side of the input-method boundary, for tests: a real
// ui_im_export_syms over libcellcore and libtessel, a listener and status
// window that record what a user would see, and plug-ins loaded by name.
//
// CMake: link quillon_im_test_host (it brings GoogleTest, libombu,
// libtessel and libcellcore) and add a dependency on the plug-in target so
// it is built into lib/, where bl_dl_open finds it through the test
// environment:
//
//   quillon_add_gtest(ime_foo_tests SOURCES foo_test.cc LINK quillon_im_test_host)
//   add_dependencies(ime_foo_tests ime-foo)
//
// A test:
//
//   imtest::host h("UTF-8");                // terminal encoding, a name of tesselconv -l
//   ASSERT_TRUE(h.load("kbd"));             // opens module "ime-kbd", resolves
//                                           // ime_kbd_get_info and ime_kbd_new
//   ui_im *im = h.create("arabic");         // IM_API_MAGIC, h.term_encoding(), h.syms()
//   ASSERT_NE(im, nullptr);                 // the host's common fields are set
//   h.toggle(im);
//   h.key(im, 'b', 'B', 0);                 // (char, virtual-key symbol, modifier mask)
//   h.type(im, "b<S-h><C-a>");              // the same through the key notation below
//   EXPECT_EQ(h.committed_text(), "...");   // commits decoded from the terminal encoding
//   EXPECT_EQ(h.committed(), "\xe4\xc7");   // or as the raw bytes sent to the child
//   h.preedit().text / .cursor / .highlight_begin / .highlight_end (cells)
//   h.status().text / .visible / .x / .y;   h.status_log() lists every window call
//   h.destroy(im);                          // delete_im, then the host's own cleanup
//
// Key notation (type): a printable character types itself with its US
// keyboard virtual key (letters as 'A'..'Z', digits, the OEM keys for
// punctuation) and the Shift bit for shifted characters. Named keys in
// angle brackets: <BS> <TAB> <RET> <ESC> <SPC> <LEFT> <RIGHT> <UP> <DOWN>
// <DEL> <BTAB> (Shift+Tab as its own symbol) <SHIFT> <CTRL> (the modifier
// keys alone), <lt> for '<', <C-x> (Control+x: character x & 0x1F),
// <S-x> (x with the Shift bit), and the host actions <TOGGLE> (toggle_mode),
// <FOCUSIN>, <FOCUSOUT>.
//
// Table-driven cases: imtest::expect_cases(h, "hebrew", "<TOGGLE>", cases)
// runs each case on a fresh instance: the setup keys, then the case's keys,
// then checks commit / preedit / status (null fields are not checked).
//
// Encodings: host_encoding_by_name knows every name and alias of
// tesselconv -l. Identifiers: 0 ISO-8859-1 (ASCII texts parse as
// themselves), 16..24 ISCII-ASM, -BNG, -GJR, -DEV (19), -KND, -MLM, -ORI,
// -PNJ, -TML, 40 UTF-8, 41 EUC-JP; every other encoding 100 + its position
// in the list. host_parser_new / host_conv_new give libtessel's parser and
// converter of that encoding.
//
// ISCII keyboard maps come from layout_iscii's table slots 1-3, loaded
// through libcellcore, with their table modules; iscii_keymaps_available()
// says whether they map keys
// (tests skip with iscii_keymaps_missing_reason() otherwise).
//
// Failures: h.fail.parser_new = n lets n more host_parser_new calls succeed
// and fails the rest (-1: never fail); likewise conv_new, status_window_new,
// keymap_new. h.second_syms() is another table with the same functions
// whose calls are counted in second_syms_calls(), to see which table an
// instance uses.
//
// One host exists at a time (the table's functions reach it through a
// global, as a real host's would).
#ifndef QUILLON_IM_TEST_HOST_H
#define QUILLON_IM_TEST_HOST_H

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <im/ui_im.h>

namespace imtest {

// The host's encoding identifiers (slot 5) and back; null for an unknown id.
int encoding_by_name(const char *name);
const char *encoding_name(int id);

struct key_press {
  unsigned char ch = 0;
  uint32_t sym = 0;
  uint32_t mods = 0;
  // 0 a key; otherwise a host action: 1 toggle, 2 focus in, 3 focus out.
  int action = 0;
};

// Parses the key notation above; a malformed name is a test failure.
std::vector<key_press> parse_keys(const char *notation);

// Characters (in their own charsets) as UTF-8, through libtessel's UTF-8
// converter; characters it cannot map are dropped.
std::string chars_to_utf8(const std::vector<ef_char> &chars);
// Bytes of host encoding `encoding` as UTF-8, through the real parser.
std::string bytes_to_utf8(int encoding, const std::string &bytes);

struct preedit_view {
  std::string text;  // the painted cells as UTF-8 (combining ones included)
  unsigned int cells = 0;
  int cursor = 0;
  // Cells drawn reversed, [begin, end); both 0 when none.
  int highlight_begin = 0;
  int highlight_end = 0;
  int paints = 0;  // paint_preedit calls so far
};

struct status_view {
  bool exists = false;  // a status window is open
  bool visible = false;
  int x = 0, y = 0;
  std::string text;  // its last text as UTF-8
};

struct failures {
  int parser_new = -1;
  int conv_new = -1;
  int status_window_new = -1;
  int keymap_new = -1;
};

class host {
 public:
  explicit host(const char *term_encoding_name);
  ~host();
  host(const host &) = delete;
  host &operator=(const host &) = delete;

  int term_encoding() const { return term_encoding_; }
  ui_im_export_syms *syms();
  ui_im_export_syms *second_syms();
  int second_syms_calls() const { return second_calls_; }

  // Opens module "ime-<name>" with bl_dl_open, from the plug-in directory
  // first and then the default search path, and resolves its two functions.
  bool load(const char *name);
  im_info *get_info(const char *locale, const char *encoding_name);
  static void free_info(im_info *info);

  // The plug-in's constructor, then the host's common fields.
  ui_im *create(const char *engine);
  ui_im *create(const char *engine, uint64_t magic, ui_im_export_syms *table, int term_encoding);
  // Sets the host's common fields of an instance, as create does after the
  // constructor (for tests that build an instance by hand).
  void setup_instance(ui_im *im);
  // delete_im's result; then closes what the plug-in left open and frees
  // the preedit cells.
  int destroy(ui_im *im);
  // Gives the instance a recording candidate window (the host owns it).
  void attach_candidate_window(ui_im *im);

  int key(ui_im *im, unsigned char ch, uint32_t sym = 0, uint32_t mods = 0);
  // Types the notation; the number of keys the plug-in passed back (1).
  int type(ui_im *im, const char *notation);
  int toggle(ui_im *im) { return im->toggle_mode(im); }

  // What the user sees.
  const std::string &committed() const { return committed_; }
  std::string committed_text() const { return bytes_to_utf8(term_encoding_, committed_); }
  const std::vector<std::string> &commit_calls() const { return commit_calls_; }
  preedit_view preedit() const { return preedit_; }
  status_view status() const;
  const std::vector<std::string> &status_log() const { return status_log_; }
  const std::vector<std::string> &candidate_log() const { return candidate_log_; }
  int open_status_windows() const { return open_windows_; }
  const std::vector<key_press> &passed_keys() const { return passed_; }
  // Encoding of every host_parser_new call, in order (failed ones too).
  const std::vector<int> &parser_requests() const { return parser_requests_; }
  // Parsers and converters the host made that are not destroyed yet.
  int live_parsers() const;
  int live_convs() const;
  // Forgets commits, logs, passed keys and parser requests (not the
  // windows themselves).
  void clear();

  // ISCII keyboard maps of layout_iscii.
  bool iscii_keymaps_available() const;
  const char *iscii_keymaps_missing_reason() const;

  failures fail;
  int spot_x = 12, spot_y = 34;           // what query_spot answers
  int unicode_policy = 0;                 // what unicode_policy answers
  int last_internal_flags = -1;           // flags of the last host_to_internal_char call
  std::vector<std::string> spot_queries;  // "cells=<null|set> index=<i>" per query_spot

  // Reached by the table's functions and the recording objects.
  void parser_requested(int id) { parser_requests_.push_back(id); }
  struct window;
  struct candidate;
  void log_status(const std::string &line) { status_log_.push_back(line); }
  void on_commit(const unsigned char *bytes, size_t len);
  void on_paint(vt_char *cells, unsigned int count, int cursor);
  void window_opened() { open_windows_++; }
  void window_closed() { open_windows_--; }
  window *last_window = nullptr;
  int count_second_call() { return ++second_calls_; }
  static host *current();

 private:
  int term_encoding_;
  void *module_ = nullptr;
  ui_im_get_info_func get_info_ = nullptr;
  ui_im_new_func new_ = nullptr;
  ui_im_event_listener listener_{};
  std::string committed_;
  std::vector<std::string> commit_calls_;
  preedit_view preedit_;
  std::vector<std::string> status_log_;
  std::vector<std::string> candidate_log_;
  std::vector<key_press> passed_;
  std::vector<int> parser_requests_;
  std::vector<candidate *> candidates_;
  int open_windows_ = 0;
  int second_calls_ = 0;
  friend struct candidate;
};

struct im_case {
  const char *keys = "";
  const char *commit = nullptr;        // committed text as UTF-8, null: not checked
  const char *preedit = nullptr;       // preedit text as UTF-8, null: not checked
  const char *status = nullptr;        // status text as UTF-8 ("" = no window), null: not checked
  const char *commit_bytes = nullptr;  // raw committed bytes, null: not checked
};

// Each case on a fresh instance of `engine`: `setup` keys (may be null),
// then the case's keys, then the checks (GoogleTest expectations).
void expect_cases(host &h, const char *engine, const char *setup,
                  std::initializer_list<im_case> cases);
void expect_cases(host &h, const char *engine, const char *setup,
                  const std::vector<im_case> &cases);

}  // namespace imtest

#endif
