// The test host: the host table over the real libraries, the recording
// listener and windows, plug-in loading and the case runner.
#include "im_test_host.h"

#include <stdlib.h>
#include <string.h>

#include <map>

#include <gtest/gtest.h>

#include <cellcore/vt_layout.h>
#include <cellcore/vt_str.h>
#include <ombu/bl_dl.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_utf8_conv.h>

#include "encodings.h"
#include "im_host.h"

namespace imtest {
namespace {

// The functions in the host tables take no host argument, so they find the current host's counters
// and failure budgets here. While it is null they work without counting or forced failures.
host *g_host = nullptr;

// Goes from the id to the name and from the name to the converter's own record; null when either
// step finds nothing.
const tesselconv::encoding *encoding_of(int id) {
  const char *name = imhost::encoding_name(id);
  return name ? tesselconv::find_encoding(name) : nullptr;
}

// Takes one of the n allowed calls; false when this one is to fail.
bool allowed(int &budget) {
  // A negative budget means no limit. With a budget of 2, the first two calls succeed and bring it
  // to 0, and every later call fails, since 0 is never lowered further.
  if (budget < 0) return true;
  if (budget == 0) return false;
  budget--;
  return true;
}

// Everything the parser yields, as UTF-8.
std::string convert_all(ef_parser *parser) {
  // Makes a fresh converter for each call, so no state carries over from one text to the next. The
  // parser must already have its input and stays the caller's to destroy.
  ef_conv *conv = ef_utf8_conv_new();
  if (!conv) return std::string();
  conv->init(conv);
  std::string out = imhost::convert_all(parser, conv);
  conv->destroy(conv);
  return out;
}

using imhost::cell_char;

// ---- the host table ----

int t_vt_str_init(vt_char *cells, unsigned int n) { return vt_str_init(cells, n); }
int t_vt_str_final(vt_char *cells, unsigned int n) { return vt_str_final(cells, n); }
vt_char *t_vt_char_combine(vt_char *prev, uint32_t code, ef_charset cs, int full, int comb,
                           vt_color_t fg, vt_color_t bg, int bold, int italic, int ul, int cross,
                           int blink) {
  return vt_char_combine(prev, code, cs, full, comb, fg, bg, bold, italic, ul, cross, blink);
}
int t_vt_char_set(vt_char *cell, uint32_t code, ef_charset cs, int full, int comb, vt_color_t fg,
                  vt_color_t bg, int bold, int italic, int ul, int cross, int blink) {
  return vt_char_set(cell, code, cs, full, comb, fg, bg, bold, italic, ul, cross, blink);
}
// A null name gives -1, the same negative range that the host constructor treats as an unknown
// encoding.
int t_encoding_by_name(const char *name) { return name ? encoding_by_name(name) : -1; }

int t_to_internal_char(ef_char *ch, int flags, ef_charset default_cs) {
  // Keeps the flags of the latest call so that a test can see what the plug-in asked for.
  if (g_host) g_host->last_internal_flags = flags;
  return imhost::to_internal_char(ch, flags, default_cs);
}

void *t_keymap_new(int is_inscript) {
  if (g_host && !allowed(g_host->fail.keymap_new)) return nullptr;
  return imhost::keymap_new(is_inscript);
}

// Parsers and converters handed out, with their own destroy operations:
// the host's destroy counts them back in.
std::map<ef_parser *, void (*)(ef_parser *)> g_live_parsers;
std::map<ef_conv *, void (*)(ef_conv *)> g_live_convs;

// Stands in for the object's own destroy operation. The original is looked up in the map, so an
// object that is not there has nothing to be called with, and the test fails instead.
void counted_parser_destroy(ef_parser *p) {
  auto it = g_live_parsers.find(p);
  if (it == g_live_parsers.end()) {
    ADD_FAILURE() << "a parser destroyed twice or not made by the host";
    return;
  }
  void (*destroy)(ef_parser *) = it->second;
  // The entry goes before the object does: once freed, its address may be handed out again, and
  // the new object would need an entry of its own.
  g_live_parsers.erase(it);
  destroy(p);
}
void counted_conv_destroy(ef_conv *c) {
  auto it = g_live_convs.find(c);
  if (it == g_live_convs.end()) {
    ADD_FAILURE() << "a converter destroyed twice or not made by the host";
    return;
  }
  void (*destroy)(ef_conv *) = it->second;
  g_live_convs.erase(it);
  destroy(c);
}

ef_parser *t_parser_new(int id) {
  // Noted before the budget is checked, so a request that is made to fail still appears among the
  // parser requests.
  if (g_host) g_host->parser_requested(id);
  if (g_host && !allowed(g_host->fail.parser_new)) return nullptr;
  ef_parser *p = imhost::parser_new(id);
  if (p) {
    // The original operation has to be saved before it is replaced; in the other order the map
    // would hold counted_parser_destroy, and destroying would never reach the real one.
    g_live_parsers[p] = p->destroy;
    p->destroy = counted_parser_destroy;
  }
  return p;
}
ef_conv *t_conv_new(int id) {
  if (g_host && !allowed(g_host->fail.conv_new)) return nullptr;
  ef_conv *c = imhost::conv_new(id);
  if (c) {
    g_live_convs[c] = c->destroy;
    c->destroy = counted_conv_destroy;
  }
  return c;
}

// Declared ahead because the tables below need its address, while its body needs the complete
// host::window, which is defined further down.
ui_im_status_window *t_status_window_new(void *display, void *font_cache, void *palette, int arg_a,
                                         int arg_b, int x, int y);

// The second table: the same functions, counted.
ef_parser *t2_parser_new(int id) {
  // Counts the call and then goes through the first table's function, so failure budgets and live
  // objects are shared by both tables. A test can tell from the count which table the plug-in
  // really used.
  if (g_host) g_host->count_second_call();
  return t_parser_new(id);
}
ef_conv *t2_conv_new(int id) {
  if (g_host) g_host->count_second_call();
  return t_conv_new(id);
}
ui_im_status_window *t2_status_window_new(void *display, void *font_cache, void *palette, int arg_a,
                                          int arg_b, int x, int y) {
  if (g_host) g_host->count_second_call();
  return t_status_window_new(display, font_cache, palette, arg_a, arg_b, x, y);
}
int t2_vt_char_set(vt_char *cell, uint32_t code, ef_charset cs, int full, int comb, vt_color_t fg,
                   vt_color_t bg, int bold, int italic, int ul, int cross, int blink) {
  if (g_host) g_host->count_second_call();
  return t_vt_char_set(cell, code, cs, full, comb, fg, bg, bold, italic, ul, cross, blink);
}

// The entries are matched to the fields by position, so their order must follow ui_im_export_syms.
// The two null entries are functions that this host does not provide.
ui_im_export_syms g_syms = {
    t_vt_str_init,
    t_vt_str_final,
    t_vt_char_combine,
    t_vt_char_set,
    nullptr,
    t_encoding_by_name,
    t_to_internal_char,
    t_keymap_new,
    imhost::keymap_destroy,
    imhost::keymap_map,
    t_parser_new,
    t_conv_new,
    nullptr,
    t_status_window_new,
};
// Differs from the first table in four entries: setting a cell, making a parser, making a
// converter and opening a status window. Calls through the others are not counted.
ui_im_export_syms g_second_syms = {
    t_vt_str_init,
    t_vt_str_final,
    t_vt_char_combine,
    t2_vt_char_set,
    nullptr,
    t_encoding_by_name,
    t_to_internal_char,
    t_keymap_new,
    imhost::keymap_destroy,
    imhost::keymap_map,
    t2_parser_new,
    t2_conv_new,
    nullptr,
    t2_status_window_new,
};

// Host handles the plug-ins pass on unchanged.
char g_display, g_font_cache, g_palette;
// Two different values, so that a plug-in that swaps them or passes something else is noticed in
// t_status_window_new.
constexpr int kStatusArgA = 7, kStatusArgB = 9;

// ---- the listener ----

int l_query_spot(void *self, vt_char *cells, int index, int *x, int *y) {
  // The self pointer is the host that the constructor stored in the listener. Each query is logged
  // as, for example, "cells=set index=3" and answered with the position the test chose.
  host *h = static_cast<host *>(self);
  h->spot_queries.push_back(std::string("cells=") + (cells ? "set" : "null") +
                            " index=" + std::to_string(index));
  *x = h->spot_x;
  *y = h->spot_y;
  return 1;
}
int l_status_arg_b(void *) { return kStatusArgB; }
int l_status_arg_a(void *) { return kStatusArgA; }
void l_paint(void *self, vt_char *cells, unsigned int count, int cursor) {
  static_cast<host *>(self)->on_paint(cells, count, cursor);
}
void l_commit(void *self, const unsigned char *bytes, size_t len) {
  static_cast<host *>(self)->on_commit(bytes, len);
}
int l_unicode_policy(void *self) { return static_cast<host *>(self)->unicode_policy; }

}  // namespace

// ---- the recording windows ----

struct host::window {
  // A plug-in holds a pointer to ops, and of() turns it back into the whole window. That works
  // only while ops stays the first member and the struct keeps a standard layout.
  ui_im_status_window ops;  // first, so the plug-in's pointer is the window's
  host *owner;
  bool visible;
  int x, y;
  // Owned by the window: allocated in t_status_window_new and deleted in close.
  std::string *text;

  static window *of(ui_im_status_window *w) { return reinterpret_cast<window *>(w); }
  // Frees the window, so the plug-in's pointer is dead afterwards. Logging and counting come first
  // because they need the owner stored in it.
  static int close(ui_im_status_window *w) {
    window *self = of(w);
    self->owner->log_status("close");
    self->owner->window_closed();
    // The shortcut is cleared only when it points to this window. If A and then B are opened,
    // closing A leaves B as the last one; closing B leaves none, even if A is still open.
    if (self->owner->last_window == self) self->owner->last_window = nullptr;
    delete self->text;
    delete self;
    return 1;
  }
  static int show(ui_im_status_window *w) {
    of(w)->visible = true;
    of(w)->owner->log_status("show");
    return 1;
  }
  static int hide(ui_im_status_window *w) {
    of(w)->visible = false;
    of(w)->owner->log_status("hide");
    return 1;
  }
  static int move_to(ui_im_status_window *w, int x, int y) {
    of(w)->x = x;
    of(w)->y = y;
    of(w)->owner->log_status("move " + std::to_string(x) + "," + std::to_string(y));
    return 1;
  }
  static int set_text(ui_im_status_window *w, ef_parser *parser, const unsigned char *text) {
    window *self = of(w);
    // A call without a parser or text is logged and answered with 0, and the window keeps its
    // former text.
    if (!parser || !text) {
      self->owner->log_status("text (no parser or text)");
      return 0;
    }
    // The parser is reset before it gets its input, so nothing from earlier use leaks into this
    // text. The length comes from strlen, so the text ends at its first zero byte.
    parser->init(parser);
    parser->set_input(parser, text, strlen(reinterpret_cast<const char *>(text)));
    *self->text = convert_all(parser);
    self->owner->log_status("text " + *self->text);
    return 1;
  }
};

// Built like the status window, with ops first for the same cast. Showing and hiding are logged,
// destruction is not.
struct host::candidate {
  ui_im_candidate_window ops;
  host *owner;
  static candidate *of(ui_im_candidate_window *w) { return reinterpret_cast<candidate *>(w); }
  static int destroy(ui_im_candidate_window *w) {
    delete of(w);
    return 1;
  }
  static int show(ui_im_candidate_window *w) {
    of(w)->owner->candidate_log_.push_back("show");
    return 1;
  }
  static int hide(ui_im_candidate_window *w) {
    of(w)->owner->candidate_log_.push_back("hide");
    return 1;
  }
};

namespace {
ui_im_status_window *t_status_window_new(void *display, void *font_cache, void *palette, int arg_a,
                                         int arg_b, int x, int y) {
  host *h = g_host;
  // Without a current host or with a used-up budget the plug-in gets null, which lets a test see
  // how it copes without a status window.
  if (!h || !allowed(h->fail.status_window_new)) return nullptr;
  auto *w = new host::window;
  w->ops = {host::window::close, host::window::show, host::window::hide, host::window::move_to,
            host::window::set_text};
  w->owner = h;
  // A new window counts as visible before any call to show.
  w->visible = true;
  w->x = x;
  w->y = y;
  w->text = new std::string;
  std::string line = "new " + std::to_string(x) + "," + std::to_string(y);
  // Wrong arguments do not stop the call; they are added to the log line, as in "new 10,20 (wrong
  // host handles)", so a test that compares the log fails with the cause in view.
  if (display != &g_display || font_cache != &g_font_cache || palette != &g_palette) {
    line += " (wrong host handles)";
  }
  if (arg_a != kStatusArgA || arg_b != kStatusArgB) line += " (wrong status arguments)";
  h->log_status(line);
  h->window_opened();
  h->last_window = w;
  // The plug-in sees only the table of operations. The window lives until close is called through
  // it.
  return &w->ops;
}
}  // namespace

// ---- encodings and text ----

int encoding_by_name(const char *name) { return imhost::encoding_by_name(name); }

const char *encoding_name(int id) { return imhost::encoding_name(id); }

std::string chars_to_utf8(const std::vector<ef_char> &chars) {
  ef_conv *conv = ef_utf8_conv_new();
  if (!conv) return std::string();
  conv->init(conv);
  std::string out = imhost::convert_chars(chars, conv);
  conv->destroy(conv);
  return out;
}

std::string bytes_to_utf8(int encoding, const std::string &bytes) {
  const tesselconv::encoding *e = encoding_of(encoding);
  // Problems come back as text in parentheses, so a comparison in a test fails and prints the
  // cause.
  if (!e || !e->parser_new) return "(unknown encoding)";
  // Made directly from the encoding's record and not through t_parser_new, so this helper neither
  // uses up a failure budget nor shows among the live parsers.
  ef_parser *parser = e->parser_new();
  if (!parser) return "(no parser)";
  parser->init(parser);
  parser->set_input(parser, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  std::string out = convert_all(parser);
  parser->destroy(parser);
  return out;
}

// Turns a key notation into key presses: ordinary characters stand for themselves, names and
// modifiers go in angle brackets. "a<C-b><RET>" gives three keys: a, then character 0x02 with the
// control mask, then 0x0D with the Return symbol. A null notation gives no keys.
std::vector<key_press> parse_keys(const char *notation) {
  std::vector<key_press> keys;
  if (!notation) return keys;
  auto plain = [](unsigned char c) {
    imhost::key_event e = imhost::key_for_char(c);
    key_press k;
    k.ch = e.ch;
    k.sym = e.sym;
    k.mods = e.mods;
    return k;
  };
  // An action of 0 is a key press; 1, 2 and 3 stand for toggling the mode, focus in and focus out,
  // which host::type turns into calls other than handle_key.
  struct named {
    const char *name;
    unsigned char ch;
    uint32_t sym, mods;
    int action;
  };
  // Names must match exactly, including case. A literal < has to be written <lt>, because a bare
  // one opens a name.
  static const named kNamed[] = {
      {"BS", 0x08, UI_IM_KEY_BACKSPACE, 0, 0},
      {"TAB", 0x09, UI_IM_KEY_TAB, 0, 0},
      {"RET", 0x0D, UI_IM_KEY_RETURN, 0, 0},
      {"ESC", 0x1B, UI_IM_KEY_ESCAPE, 0, 0},
      {"SPC", ' ', UI_IM_KEY_SPACE, 0, 0},
      {"LEFT", 0, UI_IM_KEY_LEFT, 0, 0},
      {"RIGHT", 0, UI_IM_KEY_RIGHT, 0, 0},
      {"UP", 0, UI_IM_KEY_UP, 0, 0},
      {"DOWN", 0, UI_IM_KEY_DOWN, 0, 0},
      {"DEL", 0x7F, UI_IM_KEY_DELETE, 0, 0},
      {"BTAB", 0, UI_IM_KEY_BACKTAB, UI_IM_SHIFT_MASK, 0},
      {"SHIFT", 0, UI_IM_KEY_SHIFT, UI_IM_SHIFT_MASK, 0},
      {"CTRL", 0, UI_IM_KEY_CONTROL, UI_IM_CONTROL_MASK, 0},
      {"lt", '<', 0xBC, UI_IM_SHIFT_MASK, 0},
      {"TOGGLE", 0, 0, 0, 1},
      {"FOCUSIN", 0, 0, 0, 2},
      {"FOCUSOUT", 0, 0, 0, 3},
  };
  for (const char *p = notation; *p;) {
    if (*p != '<') {
      keys.push_back(plain(static_cast<unsigned char>(*p++)));
      continue;
    }
    const char *end = strchr(p, '>');
    if (end == p + 1 && p[2] == '>') end = p + 2;  // "<>>" is not a name
    if (!end) {
      // Fails the test and stops reading; the keys found so far are still returned.
      ADD_FAILURE() << "unterminated key name in \"" << notation << "\"";
      break;
    }
    std::string name(p + 1, end);
    p = end + 1;
    // Exactly three characters, such as C-a or S-a, make a modified key. Longer names go on to the
    // table.
    if (name.size() == 3 && (name[0] == 'C' || name[0] == 'S') && name[1] == '-') {
      key_press k = plain(static_cast<unsigned char>(name[2]));
      if (name[0] == 'C') {
        // Keeps the low five bits, as a terminal does for control characters: a (0x61) becomes
        // 0x01 and [ (0x5B) becomes 0x1B. The key symbol stays that of the plain character.
        k.ch = static_cast<unsigned char>(name[2]) & 0x1F;
        k.mods |= UI_IM_CONTROL_MASK;
      } else {
        // Adds the mask and nothing else: the character is not turned into its upper-case form, so
        // <S-a> and A are different input.
        k.mods |= UI_IM_SHIFT_MASK;
      }
      keys.push_back(k);
      continue;
    }
    bool found = false;
    for (const auto &n : kNamed) {
      if (name == n.name) {
        key_press k;
        k.ch = n.ch;
        k.sym = n.sym;
        k.mods = n.mods;
        k.action = n.action;
        keys.push_back(k);
        found = true;
        break;
      }
    }
    // An unknown name fails the test but does not end the parse; the keys after it are still read.
    if (!found) ADD_FAILURE() << "unknown key name <" << name << "> in \"" << notation << "\"";
  }
  return keys;
}

// ---- the host ----

host::host(const char *term_encoding_name) : term_encoding_(encoding_by_name(term_encoding_name)) {
  // The table functions share one global pointer, so two hosts alive at once would mix up their
  // counts. The check does not stop the constructor, and the newer host takes over.
  EXPECT_EQ(g_host, nullptr) << "one test host at a time";
  EXPECT_GE(term_encoding_, 0) << "unknown terminal encoding " << term_encoding_name;
  g_host = this;
  // The listener's callbacks get this pointer back as their first argument and cast it to host.
  listener_.self = this;
  listener_.query_spot = l_query_spot;
  listener_.status_arg_b = l_status_arg_b;
  listener_.status_arg_a = l_status_arg_a;
  listener_.paint_preedit = l_paint;
  listener_.commit_bytes = l_commit;
  listener_.unicode_policy = l_unicode_policy;
}

host::~host() {
  // After this the plug-in's code may be unloaded, so every instance must have gone through
  // destroy() before the host ends.
  if (module_) bl_dl_close(module_);
  EXPECT_EQ(open_windows_, 0) << "status windows left open";
  // The maps of live objects are global and are not emptied here, so an object left behind also
  // counts against hosts created later in the same process.
  EXPECT_EQ(live_parsers(), 0) << "parsers from host_parser_new left undestroyed";
  EXPECT_EQ(live_convs(), 0) << "converters from host_conv_new left undestroyed";
  // Frees the candidate windows whose instances were not destroyed; destroy() takes the others out
  // of the list. The callback deletes the object without touching the list, so the loop stays
  // valid.
  for (candidate *c : candidates_) candidate::destroy(&c->ops);
  if (g_host == this) g_host = nullptr;
}

host *host::current() { return g_host; }

ui_im_export_syms *host::syms() { return &g_syms; }
ui_im_export_syms *host::second_syms() { return &g_second_syms; }

// Must succeed before get_info and create are of use. On failure the stored entry points are left
// as they were.
bool host::load(const char *name) {
  imhost::plugin p;
  if (!imhost::load_plugin(name, &p)) return false;
  module_ = p.module;
  get_info_ = p.get_info;
  new_ = p.create;
  return true;
}

im_info *host::get_info(const char *locale, const char *encoding_name) {
  return get_info_ ? get_info_(locale, encoding_name) : nullptr;
}

void host::free_info(im_info *info) { imhost::free_info(info); }

ui_im *host::create(const char *engine) {
  return create(engine, IM_API_MAGIC, &g_syms, term_encoding_);
}

// The long form lets a test hand the plug-in another magic number, table or terminal encoding. The
// short one above passes the usual values.
ui_im *host::create(const char *engine, uint64_t magic, ui_im_export_syms *table,
                    int term_encoding) {
  if (!new_) {
    ADD_FAILURE() << "no plug-in loaded";
    return nullptr;
  }
  ui_im *im = new_(magic, term_encoding, table, engine);
  // A refusal by the plug-in is not a failure here: null goes back to the test, which may be
  // expecting it.
  if (im) setup_instance(im);
  return im;
}

// The host's common fields, set after the constructor as a host does.
void host::setup_instance(ui_im *im) {
  // The host fields are filled in only now, so a plug-in's constructor cannot rely on the listener
  // or the display handles. The null window pointers and the empty preedit tell destroy() that
  // there is nothing to release yet.
  im->host_word0 = this;
  im->host_word1 = nullptr;
  im->display = &g_display;
  im->font_cache = &g_font_cache;
  im->palette = &g_palette;
  im->listener = &listener_;
  im->candidate_window = nullptr;
  im->status_window = nullptr;
  im->preedit = ui_im_preedit{};
}

int host::destroy(ui_im *im) {
  // The windows and the preedit cells belong to the host's side of the instance, so their pointers
  // are copied out before delete_im ends the instance. A plug-in that closes its status window
  // itself must set the field to null, or the window would be closed a second time.
  ui_im_status_window *status = im->status_window;
  ui_im_candidate_window *cand = im->candidate_window;
  vt_char *cells = im->preedit.cells;
  unsigned int capacity = im->preedit.capacity;
  int left = im->delete_im(im);
  if (status) status->close(status);
  if (cand) {
    // Taken off the list first, since the host's destructor frees whatever is still on it.
    for (auto it = candidates_.begin(); it != candidates_.end(); ++it) {
      if (&(*it)->ops == cand) {
        candidates_.erase(it);
        break;
      }
    }
    cand->destroy(cand);
  }
  if (cells) {
    // Finalises the full capacity and not just the cells in use, then releases the array with
    // free, so the plug-in must have allocated it with the malloc family.
    vt_str_final(cells, capacity);
    free(cells);
  }
  return left;
}

void host::attach_candidate_window(ui_im *im) {
  auto *c = new candidate;
  c->ops = {candidate::destroy, candidate::show, candidate::hide};
  c->owner = this;
  // The list keeps the window reachable for the destructor in case the instance is never
  // destroyed.
  candidates_.push_back(c);
  im->candidate_window = &c->ops;
}

int host::key(ui_im *im, unsigned char ch, uint32_t sym, uint32_t mods) {
  // The host's key record is larger than the mask the plug-ins read.
  struct {
    ui_im_key_event event;
    uint32_t host_fields[3];
  } ev = {{mods}, {0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF}};
  // The plug-in gets a pointer to the first member. The words after it hold a recognisable filler,
  // so code that takes the record for a mask alone, or reads past it, does not find convenient
  // zeros.
  int r = im->handle_key(im, ch, sym, &ev.event);
  // A result other than 0 means that the plug-in left the key to the host; such keys are collected
  // for the test to compare.
  if (r != 0) {
    key_press k;
    k.ch = ch;
    k.sym = sym;
    k.mods = mods;
    passed_.push_back(k);
  }
  return r;
}

// Plays a notation in order and returns how many key presses the plug-in passed on. Mode toggles
// and focus changes are carried out but do not count.
int host::type(ui_im *im, const char *notation) {
  int passed = 0;
  for (const key_press &k : parse_keys(notation)) {
    switch (k.action) {
      case 1:
        im->toggle_mode(im);
        break;
      case 2:
        im->focus_in(im);
        break;
      case 3:
        im->focus_out(im);
        break;
      default:
        passed += key(im, k.ch, k.sym, k.mods) != 0;
        break;
    }
  }
  return passed;
}

void host::on_commit(const unsigned char *bytes, size_t len) {
  std::string s(reinterpret_cast<const char *>(bytes), len);
  // Kept both joined and call by call, so a test can check the text alone or also how it was split
  // up. The explicit length keeps zero bytes inside a commit.
  committed_ += s;
  commit_calls_.push_back(s);
}

void host::on_paint(vt_char *cells, unsigned int count, int cursor) {
  preedit_view v;
  // Each paint replaces the whole view, and only the paint count carries on from the last one.
  v.paints = preedit_.paints + 1;
  v.cells = count;
  v.cursor = cursor;
  std::vector<ef_char> chars;
  bool in_highlight = false;
  for (unsigned int i = 0; i < count; i++) {
    chars.push_back(cell_char(&cells[i]));
    unsigned int n = 0;
    vt_char *comb = vt_get_combining_chars(&cells[i], &n);
    // Combining characters follow their base cell, so the text comes out in logical order, while
    // the cell count and the highlight still refer to base cells.
    for (unsigned int j = 0; comb && j < n; j++) chars.push_back(cell_char(&comb[j]));
    // A cell drawn with the background colour as its foreground counts as highlighted. The range
    // runs from the first such cell to one past the last: with cells 2 and 3 lit it is 2 to 4.
    // Separate lit runs merge, so cells 1 and 3 give 1 to 4.
    bool lit = vt_char_fg_color(&cells[i]) == VT_BG_COLOR;
    if (lit && !in_highlight) v.highlight_begin = static_cast<int>(i);
    if (lit) v.highlight_end = static_cast<int>(i) + 1;
    in_highlight = in_highlight || lit;
  }
  v.text = chars_to_utf8(chars);
  preedit_ = v;
}

status_view host::status() const {
  status_view s;
  // Describes the most recently opened window while it is open; otherwise the default view is
  // returned.
  if (!last_window) return s;
  s.exists = true;
  s.visible = last_window->visible;
  s.x = last_window->x;
  s.y = last_window->y;
  s.text = *last_window->text;
  return s;
}

void host::clear() {
  // Empties the logs, but keeps the preedit view and the status window. If nothing is painted
  // after a clear, preedit() still shows the earlier text.
  committed_.clear();
  commit_calls_.clear();
  status_log_.clear();
  candidate_log_.clear();
  passed_.clear();
  parser_requests_.clear();
  spot_queries.clear();
}

int host::live_parsers() const { return static_cast<int>(g_live_parsers.size()); }
int host::live_convs() const { return static_cast<int>(g_live_convs.size()); }

namespace {
// Why the ISCII keyboard maps cannot be used, or null when they can: the
// plug-in's slots must be there and InScript must map a key through its
// table module (without one the map copies keys unchanged).
const char *iscii_keymaps_problem() {
  auto knew =
      reinterpret_cast<vt_iscii_keymap_new_func_t>(vt_load_layout_iscii_func(VT_ISCII_KEYMAP_NEW));
  auto kdestroy = reinterpret_cast<vt_iscii_keymap_destroy_func_t>(
      vt_load_layout_iscii_func(VT_ISCII_KEYMAP_DESTROY));
  auto kmap =
      reinterpret_cast<vt_iscii_keymap_map_func_t>(vt_load_layout_iscii_func(VT_ISCII_KEYMAP_MAP));
  // All three functions are needed for the trial below, so a missing one ends the check with its
  // own message.
  if (!knew || !kdestroy || !kmap) {
    return "the ISCII keyboard maps come from the layout_iscii plug-in, which is not "
           "available in this build";
  }
  void *km = knew(1);
  if (!km) return "layout_iscii could not make a keyboard map";
  // Maps one key as a trial. If the single byte comes back as the same "!", no table was applied
  // and the map is merely copying; any other result counts as a working map.
  unsigned char dst[16] = {0}, src[] = {'!'};
  size_t n = kmap(km, dst, sizeof(dst), src, 1);
  kdestroy(km);
  if (n == 1 && dst[0] == '!') {
    return "layout_iscii found no indtab_inscript table module, so its keyboard maps copy "
           "keys unchanged";
  }
  return nullptr;
}
}  // namespace

bool host::iscii_keymaps_available() const { return iscii_keymaps_problem() == nullptr; }

const char *host::iscii_keymaps_missing_reason() const {
  const char *why = iscii_keymaps_problem();
  // Never null: the empty string means that the maps can be used. The texts are literals, so the
  // pointer stays valid.
  return why ? why : "";
}

// ---- cases ----

void expect_cases(host &h, const char *engine, const char *setup,
                  std::initializer_list<im_case> cases) {
  // The explicit vector selects the other overload; passing the list on as it is would call this
  // function again without end.
  expect_cases(h, engine, setup, std::vector<im_case>(cases));
}

void expect_cases(host &h, const char *engine, const char *setup,
                  const std::vector<im_case> &cases) {
  // Every case runs on a new instance, so the engine's state does not carry over. The setup keys
  // are typed first and the logs cleared, which leaves only the effect of the case's own keys in
  // the commits.
  for (const im_case &c : cases) {
    SCOPED_TRACE(std::string("keys \"") + c.keys + "\"");
    ui_im *im = h.create(engine);
    // A failed assertion returns from this function, so the remaining cases are not run.
    ASSERT_NE(im, nullptr) << "engine " << (engine ? engine : "(null)");
    if (setup) h.type(im, setup);
    h.clear();
    h.type(im, c.keys);
    // A null field is not checked, while an empty string demands that the result be empty.
    if (c.commit) {
      EXPECT_EQ(h.committed_text(), c.commit);
    }
    if (c.commit_bytes) {
      EXPECT_EQ(h.committed(), c.commit_bytes);
    }
    if (c.preedit) {
      EXPECT_EQ(h.preedit().text, c.preedit);
    }
    if (c.status) {
      EXPECT_EQ(h.status().text, c.status);
    }
    // Destroyed after the checks, because closing the status window would leave status() with
    // nothing to report.
    h.destroy(im);
  }
}

}  // namespace imtest
