// An input method inside qrun, drawn on the terminal's last line.
#include "im_session.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <cellcore/vt_char.h>
#include <cellcore/vt_str.h>
#include <ombu/bl_locale.h>

#include "encodings.h"

namespace qrun {
namespace {

// The one status window an input method may have open.
struct status_window {
  ui_im_status_window ops;
  im_session *owner;
};

status_window *window_of(ui_im_status_window *w) { return reinterpret_cast<status_window *>(w); }

int win_close(ui_im_status_window *w) {
  window_of(w)->owner->status_closed();
  delete window_of(w);
  return 1;
}
int win_show(ui_im_status_window *w) {
  window_of(w)->owner->status_visible(true);
  return 1;
}
int win_hide(ui_im_status_window *w) {
  window_of(w)->owner->status_visible(false);
  return 1;
}
int win_move_to(ui_im_status_window *, int, int) { return 1; }
int win_set_text(ui_im_status_window *w, ef_parser *parser, const unsigned char *text) {
  window_of(w)->owner->status_text(parser, text);
  return 1;
}

// The host's display handle is the session itself.
ui_im_status_window *status_new(void *display, void *, void *, int, int, int, int) {
  auto *w = new status_window;
  w->ops = {win_close, win_show, win_hide, win_move_to, win_set_text};
  w->owner = static_cast<im_session *>(display);
  w->owner->status_visible(true);
  return &w->ops;
}

int l_query_spot(void *self, vt_char *, int, int *x, int *y) {
  *x = 0;
  *y = 0;
  return 1;
}
int l_status_arg(void *) { return 0; }
void l_paint(void *self, vt_char *cells, unsigned int count, int cursor) {
  static_cast<im_session *>(self)->paint(cells, count, cursor);
}
void l_commit(void *self, const unsigned char *bytes, size_t len) {
  static_cast<im_session *>(self)->commit(bytes, len);
}
int l_unicode_policy(void *) { return 0; }

// A key of the terminal's input as the plug-ins receive it.
struct key {
  imhost::key_event ev;
  size_t len;  // bytes of input it took
  bool known;
};

// Reads one key from p (n > 0): a character, a control character, or an
// escape sequence of the cursor keys.
key read_key(const unsigned char *p, size_t n) {
  key k{{}, 1, true};
  unsigned char c = p[0];
  if (c == 0x1B) {
    if (n >= 3 && (p[1] == '[' || p[1] == 'O')) {
      static const struct {
        char final;
        uint32_t sym;
        uint32_t mods;
      } kArrows[] = {{'A', UI_IM_KEY_UP, 0},
                     {'B', UI_IM_KEY_DOWN, 0},
                     {'C', UI_IM_KEY_RIGHT, 0},
                     {'D', UI_IM_KEY_LEFT, 0},
                     {'Z', UI_IM_KEY_BACKTAB, UI_IM_SHIFT_MASK}};
      for (const auto &a : kArrows) {
        if (p[2] == a.final) {
          k.ev.sym = a.sym;
          k.ev.mods = a.mods;
          k.len = 3;
          return k;
        }
      }
      if (n >= 4 && p[1] == '[' && p[2] == '3' && p[3] == '~') {
        k.ev.sym = UI_IM_KEY_DELETE;
        k.len = 4;
        return k;
      }
      // Another sequence: passed on whole, up to its final byte.
      size_t i = 2;
      while (i < n && (p[i] < 0x40 || p[i] > 0x7E)) i++;
      k.len = i < n ? i + 1 : n;
      k.known = false;
      return k;
    }
    k.ev.ch = 0x1B;
    k.ev.sym = UI_IM_KEY_ESCAPE;
    return k;
  }
  if (c == 0x7F || c == 0x08) {
    k.ev.ch = 0x08;
    k.ev.sym = UI_IM_KEY_BACKSPACE;
  } else if (c == 0x0D) {
    k.ev.ch = 0x0D;
    k.ev.sym = UI_IM_KEY_RETURN;
  } else if (c == 0x09) {
    k.ev.ch = 0x09;
    k.ev.sym = UI_IM_KEY_TAB;
  } else if (c >= 0x01 && c <= 0x1A) {
    k.ev.ch = c;
    k.ev.sym = 'A' + c - 1;
    k.ev.mods = UI_IM_CONTROL_MASK;
  } else if (c >= 0x20 && c < 0x7F) {
    k.ev = imhost::key_for_char(c);
  } else {
    // A character beyond ASCII, or another control: not a key of the
    // input method's keyboard.
    if (c >= 0xC0) {
      while (k.len < n && (p[k.len] & 0xC0) == 0x80) k.len++;
    }
    k.known = false;
  }
  return k;
}

}  // namespace

std::unique_ptr<im_session> im_session::open(const char *spec, const char *child_encoding,
                                             const char *screen_encoding, sink to_child,
                                             sink to_screen, std::string *error) {
  std::string name = spec;
  std::string arg;
  bool has_arg = false;
  size_t colon = name.find(':');
  if (colon != std::string::npos) {
    arg = name.substr(colon + 1);
    name.resize(colon);
    has_arg = true;
  }
  std::unique_ptr<im_session> s(new im_session);
  if (name.empty() || !imhost::load_plugin(name.c_str(), &s->plugin_)) {
    *error = "unknown input method '" + name + "' (no plug-in ime-" + name + " found)";
    return nullptr;
  }
  // A plug-in that lists its arguments takes only those; anything else would
  // start an input method that silently does nothing.
  if (has_arg && s->plugin_.get_info) {
    im_info *info = s->plugin_.get_info(bl_get_locale(), child_encoding);
    if (info && info->num_args > 0 && info->args) {
      bool known = false;
      std::string names;
      for (uint32_t i = 0; i < info->num_args; i++) {
        const char *a = info->args[i] ? info->args[i] : "";
        known = known || arg == a;
        if (*a) names += std::string(names.empty() ? "" : ", ") + a;
      }
      if (!known) {
        *error = "the input method '" + name + "' has no '" + arg + "' (it takes " + names + ")";
        imhost::free_info(info);
        return nullptr;
      }
    }
    imhost::free_info(info);
  }
  const tesselconv::encoding *screen = tesselconv::find_encoding(screen_encoding);
  s->screen_conv_ = screen && screen->conv_new ? screen->conv_new() : nullptr;
  if (!s->screen_conv_) {
    *error = "cannot write the input method's text in " + std::string(screen_encoding);
    return nullptr;
  }
  s->screen_conv_->init(s->screen_conv_);
  s->to_child_ = std::move(to_child);
  s->to_screen_ = std::move(to_screen);
  s->syms_ = imhost::base_syms();
  s->syms_.host_status_window_new = status_new;
  s->listener_ = ui_im_event_listener{};
  s->listener_.self = s.get();
  s->listener_.query_spot = l_query_spot;
  s->listener_.status_arg_a = l_status_arg;
  s->listener_.status_arg_b = l_status_arg;
  s->listener_.paint_preedit = l_paint;
  s->listener_.commit_bytes = l_commit;
  s->listener_.unicode_policy = l_unicode_policy;
  int term = imhost::encoding_by_name(child_encoding);
  ui_im *im = s->plugin_.create(IM_API_MAGIC, term, &s->syms_, has_arg ? arg.c_str() : nullptr);
  if (!im) {
    *error = "the input method '" + name + "' could not start" +
             (has_arg ? " with '" + arg + "'" : std::string());
    return nullptr;
  }
  if (pipe2(s->note_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) s->note_pipe_[0] = s->note_pipe_[1] = -1;
  im->host_word0 = s.get();
  im->host_word1 = nullptr;
  im->display = s.get();
  im->font_cache = nullptr;
  im->palette = nullptr;
  im->listener = &s->listener_;
  im->candidate_window = nullptr;
  im->status_window = nullptr;
  im->preedit = ui_im_preedit{};
  s->im_ = im;
  return s;
}

im_session::~im_session() {
  if (im_) {
    ui_im_status_window *status = im_->status_window;
    vt_char *cells = im_->preedit.cells;
    unsigned int capacity = im_->preedit.capacity;
    im_->delete_im(im_);
    if (status) status->close(status);
    if (cells) {
      vt_str_final(cells, capacity);
      free(cells);
    }
  }
  if (screen_conv_) screen_conv_->destroy(screen_conv_);
  for (int fd : note_pipe_) {
    if (fd >= 0) close(fd);
  }
}

template <class Call>
int im_session::caught(Call call) {
  int saved = note_pipe_[1] >= 0 ? dup(2) : -1;
  if (saved < 0) return call();
  fflush(stderr);
  dup2(note_pipe_[1], 2);
  int r = call();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // A plug-in that writes more than the pipe holds loses the rest (the write
  // end does not block), rather than stopping qrun.
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(note_pipe_[0], buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
  if (!text.empty()) show_note(text);
  return r;
}

void im_session::show_note(const std::string &text) {
  // The last line of it, without control characters.
  size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return;
  size_t begin = text.find_last_of('\n', end);
  begin = begin == std::string::npos ? 0 : begin + 1;
  note_.clear();
  for (size_t i = begin; i <= end; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    note_.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
  }
  // Cut to the width (at a character's start), so its end is not drawn over
  // and over in the last column.
  if (cols_ > 1 && note_.size() >= static_cast<size_t>(cols_)) {
    size_t cut = static_cast<size_t>(cols_ - 1);
    while (cut > 0 && (static_cast<unsigned char>(note_[cut]) & 0xC0) == 0x80) cut--;
    note_.resize(cut);
  }
  to_screen_("\a", 1);
  draw();
}

void im_session::keys(const unsigned char *p, size_t n, const sink &pass_on) {
  std::string pass;
  auto flush = [&] {
    if (!pass.empty()) pass_on(pass.data(), pass.size());
    pass.clear();
  };
  if (!note_.empty()) {
    note_.clear();
    draw();
  }
  std::string keys = pending_esc_;
  pending_esc_.clear();
  keys.append(reinterpret_cast<const char *>(p), n);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(keys.data());
  size_t len = keys.size();
  for (size_t i = 0; i < len;) {
    if (q[i] == toggle_byte_) {
      flush();
      caught([&] { return im_->toggle_mode(im_); });
      draw();
      i++;
      continue;
    }
    if (!im_->is_on(im_)) {
      pass.push_back(static_cast<char>(q[i++]));
      continue;
    }
    // An escape sequence cut by the read waits for its rest.
    if (q[i] == 0x1B && len - i < 3 && len - i > 1 && (q[i + 1] == '[' || q[i + 1] == 'O')) {
      pending_esc_.assign(reinterpret_cast<const char *>(q + i), len - i);
      break;
    }
    key k = read_key(q + i, len - i);
    bool consumed = false;
    if (k.known) {
      // What passed before this key reaches the child before its commit.
      flush();
      ui_im_key_event ev{k.ev.mods};
      consumed = caught([&] { return im_->handle_key(im_, k.ev.ch, k.ev.sym, &ev); }) == 0;
    }
    if (!consumed) pass.append(reinterpret_cast<const char *>(q + i), k.len);
    i += k.len;
  }
  flush();
}

void im_session::set_rows(int rows, int cols) {
  rows_ = rows > 1 ? rows : 2;
  cols_ = cols > 0 ? cols : 80;
  // Keep the last row out of the child's scrolling region; make room for it
  // first when the cursor stands there.
  std::string s =
      "\n\x1B[A\x1B"
      "7\x1B[1;" +
      std::to_string(rows_ - 1) +
      "r\x1B"
      "8";
  to_screen_(s.data(), s.size());
  drawn_ = true;
  draw();
}

void im_session::redraw_if_shown() {
  if (!preedit_.empty() || (status_shown_ && !status_.empty()) || !note_.empty()) draw();
}

void im_session::release_line() {
  // Deleting the plug-in may still paint or close its window; the line is
  // no longer ours to draw on.
  released_ = true;
  std::string s =
      "\x1B"
      "7\x1B[r\x1B[" +
      std::to_string(rows_) +
      ";1H\x1B[2K\x1B"
      "8";
  to_screen_(s.data(), s.size());
}

void im_session::draw() {
  if (released_) return;
  bool shows = !preedit_.empty() || (status_shown_ && !status_.empty()) || !note_.empty();
  if (!shows && !drawn_) return;
  std::string s =
      "\x1B"
      "7\x1B[?7l\x1B[" +
      std::to_string(rows_) + ";1H\x1B[2K";
  // A message of the plug-in stands in for the status until the next key.
  const std::string &status = !note_.empty() ? note_ : status_;
  if (!note_.empty() || (status_shown_ && !status_.empty())) {
    s += "\x1B[7m" + status + "\x1B[27m";
    if (!preedit_.empty()) s += " ";
  }
  s += preedit_;
  s += "\x1B[?7h\x1B"
       "8";
  to_screen_(s.data(), s.size());
  drawn_ = shows;
}

std::string im_session::to_screen_bytes(const std::vector<ef_char> &chars) {
  return imhost::convert_chars(chars, screen_conv_);
}

void im_session::paint(vt_char *cells, unsigned int count, int) {
  // Runs of plain and highlighted cells, the highlighted ones reversed.
  std::string text;
  std::vector<ef_char> run;
  bool lit_run = false;
  auto flush = [&] {
    if (run.empty()) return;
    std::string part = to_screen_bytes(run);
    text += lit_run ? "\x1B[7m" + part + "\x1B[27m" : "\x1B[4m" + part + "\x1B[24m";
    run.clear();
  };
  for (unsigned int i = 0; i < count; i++) {
    bool lit = vt_char_fg_color(&cells[i]) == VT_BG_COLOR;
    if (lit != lit_run) {
      flush();
      lit_run = lit;
    }
    run.push_back(imhost::cell_char(&cells[i]));
    unsigned int n = 0;
    vt_char *comb = vt_get_combining_chars(&cells[i], &n);
    for (unsigned int j = 0; comb && j < n; j++) run.push_back(imhost::cell_char(&comb[j]));
  }
  flush();
  preedit_ = text;
  draw();
}

void im_session::commit(const unsigned char *bytes, size_t len) {
  to_child_(reinterpret_cast<const char *>(bytes), len);
}

void im_session::status_text(ef_parser *parser, const unsigned char *text) {
  std::vector<ef_char> chars;
  if (parser && text) {
    parser->init(parser);
    parser->set_input(parser, text, strlen(reinterpret_cast<const char *>(text)));
    ef_char ch;
    while (parser->next_char(parser, &ch)) {
      // A text of several lines is shown on the one line.
      if (ch.size == 1 && (ch.ch[0] == '\n' || ch.ch[0] == '\r')) {
        ch.ch[0] = ' ';
      }
      chars.push_back(ch);
    }
  }
  status_ = to_screen_bytes(chars);
  draw();
}

void im_session::status_visible(bool on) {
  status_shown_ = on;
  draw();
}

void im_session::status_closed() {
  status_.clear();
  status_shown_ = false;
  draw();
}

}  // namespace qrun
