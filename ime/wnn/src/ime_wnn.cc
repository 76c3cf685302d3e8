// ime-wnn: Japanese input through a Wnn conversion server. Romaji become
// hiragana in the conversion buffer; Space converts and cycles candidates,
// the arrows move between clauses and resize them, Enter commits in the
// terminal encoding.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wnn/jllib.h>

#include <ombu/bl_debug.h>
#include <tessel/ef_char.h>
#include <tessel/ef_ucs4_map.h>

#include "im_common.h"
#include "jc_conv.h"
#include "romaji.h"
#include "wnn_wchar_parser.h"

namespace quillon_wnn {
namespace {

// Turns keys into edits of a Wnn conversion buffer and shows that buffer as preedit and status
// text. ime_wnn_new builds an instance and sets its callbacks; handle_key then changes the buffer
// through the jc calls, notes the status window's outcome in a status_choice and, unless input is
// or goes off, ends in update, which redraws from the buffer. Text leaves through commit, which
// sends the displayed characters, or turn_off, which drops them. Callbacks cast their ui_im
// pointer back to the instance, so im must stay the first member. The wide-character parser is
// shared between instances and goes with the last.
struct im_wnn {
  ui_im im;
  int on;
  int list_shown;
  int term_encoding;
  ef_parser *term_parser;
  ef_conv *term_conv;
  struct wnn_buf *wnn;
  jc_conv_buf *buf;
  im_romaji_state pending;
};

imcommon::im_module g_module;
// Whoever uses this parser calls init and set_input first, because another instance may have left
// its own text in it.
ef_parser *g_wchar_parser;

// A wide character holds the two EUC-JP bytes, high byte first: か is A4 AB, hence 0xA4AB. The
// length of 2 passed to show_status leaves out the closing 0.
constexpr jc_wchar kKana[] = {0xA4AB, 0xA4CA, 0};   // かな
constexpr jc_wchar kKanji[] = {0xB4C1, 0xBBFA, 0};  // 漢字
constexpr int kPageSize = 5;

// A growing array from the C allocator, freed on scope exit.
template <typename T>
struct scratch {
  // Pass a scratch by reference: a plain copy would share this pointer and free it twice.
  T *data = nullptr;
  size_t len = 0, cap = 0;
  ~scratch() { free(data); }
  // Capacity starts at 64 and doubles until it fits: with 64 in place, a request for 200 gives
  // 256.
  bool reserve(size_t n) {
    if (n <= cap) return true;
    size_t c = cap ? cap * 2 : 64;
    while (c < n) c *= 2;
    // realloc moves raw bytes, so T must be trivially copyable. On failure the old block stays in
    // data and the destructor still frees it.
    T *d = static_cast<T *>(realloc(data, c * sizeof(T)));
    if (!d) return false;
    data = d;
    cap = c;
    return true;
  }
  bool push(T v) {
    if (!reserve(len + 1)) return false;
    data[len++] = v;
    return true;
  }
};

using wtext = scratch<jc_wchar>;

// Stops at the 0 terminator, which is not copied. If memory runs out, the characters already added
// stay in t.
bool append(wtext &t, const jc_wchar *s) {
  for (; *s; s++)
    if (!t.push(*s)) return false;
  return true;
}
bool append_ascii(wtext &t, const char *s) {
  for (; *s; s++)
    if (!t.push(static_cast<unsigned char>(*s))) return false;
  return true;
}

// Wide characters as NUL-terminated terminal bytes, converted in steps of
// 32 bytes.
bool to_terminal(im_wnn *w, const jc_wchar *text, size_t count, scratch<unsigned char> &out) {
  out.len = 0;
  g_wchar_parser->init(g_wchar_parser);
  g_wchar_parser->set_input(g_wchar_parser, reinterpret_cast<const unsigned char *>(text),
                            count * sizeof(jc_wchar));
  w->term_conv->init(w->term_conv);
  while (!g_wchar_parser->at_end) {
    // Room for one step of 32 bytes and the closing NUL.
    if (!out.reserve(out.len + 33)) return false;
    size_t n = w->term_conv->convert(w->term_conv, out.data + out.len, 32, g_wchar_parser);
    // A step that yields nothing ends the loop even if the parser is not at its end; otherwise it
    // would spin forever.
    if (n == 0) break;
    out.len += n;
  }
  if (!out.reserve(out.len + 1)) return false;
  out.data[out.len] = 0;
  return true;
}

void show_status(im_wnn *w, const jc_wchar *text, size_t count) {
  // An empty text closes the window; there is no separate call for that in update.
  if (count == 0) {
    imcommon::im_status_close(&w->im);
    return;
  }
  scratch<unsigned char> bytes;
  if (!to_terminal(w, text, count, bytes)) return;
  w->term_parser->init(w->term_parser);
  imcommon::im_status_set_text(&w->im, g_module.syms(), w->term_parser, bytes.data,
                               imcommon::im_status_spot::preedit_segment);
}

// Takes the display text through terminal bytes into the ef_char cells the preedit needs. cursor
// and highlight count display characters, and a highlight of 0 gives an empty range. When memory
// runs out, the previous preedit stays on screen.
void paint(im_wnn *w, unsigned cursor, unsigned highlight, const char *annotation) {
  const jc_conv_buf *b = w->buf;
  if (b->display_end == 0) {
    imcommon::im_clear_preedit(&w->im);
    return;
  }
  scratch<unsigned char> bytes;
  if (!to_terminal(w, b->display, b->display_end, bytes)) return;
  scratch<ef_char> chars;
  w->term_parser->init(w->term_parser);
  w->term_parser->set_input(w->term_parser, bytes.data, bytes.len);
  ef_char ch;
  while (ef_parser_next_char(w->term_parser, &ch))
    if (!chars.push(ch)) return;
  imcommon::im_preedit_text t;
  t.chars = chars.data;
  t.count = static_cast<unsigned>(chars.len);
  t.cursor = cursor;
  t.segment_start = cursor;
  t.highlight_begin = cursor;
  t.highlight_end = cursor + highlight;
  t.annotation = annotation;
  imcommon::im_paint_preedit(&w->im, g_module.syms(), w->term_encoding, t);
}

// The client library's last error as wide characters (its messages are
// EUC-JP); a plain text when it has none.
void wnn_error_text(wtext &t) {
  append_ascii(t, "Wnn: ");
  const unsigned char *m =
      wnn_errorno ? reinterpret_cast<const unsigned char *>(wnn_perror()) : nullptr;
  if (!m) {
    append_ascii(t, "the conversion server failed");
    return;
  }
  while (*m) {
    // Bytes A4 AB become the single code 0xA4AB. If the lead byte is the last one, m[1] is the
    // NUL, so the test fails and nothing past the end is read.
    if (m[0] >= 0xA1 && m[1] >= 0xA1) {
      t.push(static_cast<jc_wchar>(m[0] << 8 | m[1]));
      // A half-width katakana drops its 0x8E prefix and is stored as the second byte alone.
      m += 2;
    } else if (m[0] == 0x8E && m[1] >= 0xA1) {
      t.push(m[1]);
      m += 2;
    } else if (m[0] < 0x80) {
      t.push(m[0]);
      m++;
    } else {
      t.push('?');  // JIS X 0212 and stray bytes have no wide character here
      m++;
      while (*m >= 0xA1) m++;
    }
  }
}

bool has_text(const im_wnn *w) { return w->buf->display_end > 0; }
// Looks at the current clause only; any result other than 1 counts as unconverted.
bool is_converted(const im_wnn *w) { return jcIsConverted(w->buf, w->buf->cur) == 1; }

// Romaji target: codes go in at the dot, the shown letter comes out before it.
void romaji_append(void *ctx, unsigned code) {
  jcInsertChar(static_cast<im_wnn *>(ctx)->buf, static_cast<int>(code));
}
void romaji_remove(void *ctx) { jcDeleteChar(static_cast<im_wnn *>(ctx)->buf, 1); }

// Feeds one key to the romaji state, which lives in the instance because a syllable may span
// several keys. Zero means the key was not taken, and handle_key then returns 1 for it.
int romaji(im_wnn *w, unsigned char k) {
  im_romaji_target t = {romaji_append, romaji_remove, w, 0};
  return im_romaji_step(&t, &w->pending, k);
}

// What one key leaves in the status window.
struct status_choice {
  // text matters only for page and error. unchanged leaves the window alone only while the clause
  // is converted; otherwise update shows かな.
  enum { unchanged, kanji, page, error } kind = unchanged;
  wtext text;
};

void commit(im_wnn *w) {
  im_romaji_reset(&w->pending);
  w->list_shown = 0;
  imcommon::im_clear_preedit(&w->im);
  imcommon::im_status_close(&w->im);
  g_wchar_parser->init(g_wchar_parser);
  g_wchar_parser->set_input(g_wchar_parser,
                            reinterpret_cast<const unsigned char *>(w->buf->display),
                            w->buf->display_end * sizeof(jc_wchar));
  w->term_conv->init(w->term_conv);
  // im_commit fills this in; ime_wnn_new prepared the converter for it with im_count_lost.
  imcommon::im_lost lost;
  imcommon::im_commit(&w->im, w->term_conv, g_wchar_parser, &lost);
  // What the terminal encoding cannot hold is dropped by the converter;
  // the user is told, so that committed text is never lost silently.
  if (lost.count > 0) {
    ef_char u;
    if (ef_map_to_ucs4(&u, &lost.first))
      bl_warn_printf(
          "ime-wnn: the terminal encoding cannot hold U+%04X; %u character%s not sent.\n",
          ef_bytes_to_int(u.ch, u.size), lost.count, lost.count == 1 ? " was" : "s were");
    else
      bl_warn_printf(
          "ime-wnn: the terminal encoding cannot hold the text; %u character%s not sent.\n",
          lost.count, lost.count == 1 ? " was" : "s were");
  }
  jcFix(w->buf);  // the server learns the choice; the text is sent either way
  // The committed text is read straight from display, so the buffer may be emptied only after
  // im_commit.
  jcClear(w->buf);
}

// Lists the page that holds current, one numbered candidate a line. With 12 candidates and current
// 7, start is 5 and last is 10, so the lines are numbered 6 to 10.
void candidate_page(im_wnn *w, int count, int current, wtext &page) {
  int start = current / kPageSize * kPageSize;
  int last = start + kPageSize < count ? start + kPageSize : count;
  char digits[16];
  // The width of the page's last number decides the padding: on the page 6 to 10 it is 2, so 6 to
  // 9 get a leading space and line up with 10.
  int last_digits = snprintf(digits, sizeof digits, "%d", last > 999 ? last % 1000 : last);
  for (int i = start; i < last; i++) {
    jc_wchar text[1024];
    if (jcGetCandidate(w->buf, i, text, sizeof text) < 0) break;
    int number = i + 1 > 999 ? (i + 1) % 1000 : i + 1;
    int n = snprintf(digits, sizeof digits, "%d", number);
    if (i > start) page.push('\n');
    if (n < last_digits) page.push(' ');
    append_ascii(page, digits);
    page.push(' ');
    append(page, text);
  }
}

void candidate_move(im_wnn *w, int previous, status_choice &st, char *counter,
                    size_t counter_size) {
  // Only a server error ends the move here; after other failures the current position is still
  // read and shown.
  if (jcNext(w->buf, 0, previous) < 0 && jcErrno == JC_ERR_WNN) {
    st.kind = status_choice::error;
    wnn_error_text(st.text);
    return;
  }
  int count = 0, current = 0;
  if (jcCandidateInfo(w->buf, 0, &count, &current) < 0) return;
  // The page is redrawn only when the list first opens or the move enters another page. With 12
  // candidates, going forward to index 5 or wrapping to 0 redraws, as does going back to index 4
  // or to the last, 11. In between, st stays unchanged and the old page remains.
  bool show = !w->list_shown ||
              (previous && (current % kPageSize == kPageSize - 1 || current == count - 1)) ||
              (!previous && current % kPageSize == 0);
  if (show) {
    w->list_shown = 1;
    st.kind = status_choice::page;
    st.text.len = 0;
    candidate_page(w, count, current, st.text);
  }
  // current counts from 0, so index 5 of 12 reads [6/12].
  snprintf(counter, counter_size, " [%d/%d]", current + 1, count);
}

// Starts a fresh conversion. The status is set to kanji first and replaced only by a server error;
// if the clause stays unconverted for another reason, update shows かな instead.
void convert(im_wnn *w, status_choice &st) {
  st.kind = status_choice::kanji;
  if (jcConvert(w->buf, 0, 0, 0) < 0 && jcErrno == JC_ERR_WNN) {
    st.kind = status_choice::error;
    wnn_error_text(st.text);
  }
  im_romaji_reset(&w->pending);
  // Makes the next candidate_move open the list, whatever page position it lands on.
  w->list_shown = 0;
}

// Gives the kana reading back and puts the dot at its end, so that typing goes on where it left
// off.
void cancel_to_reading(im_wnn *w) {
  jcCancel(w->buf);
  jcBottom(w->buf);
}

// Discards whatever was typed; without jcFix the server learns nothing from it.
void turn_off(im_wnn *w) {
  w->on = 0;
  jcClear(w->buf);
  im_romaji_reset(&w->pending);
  w->list_shown = 0;
  imcommon::im_clear_preedit(&w->im);
  imcommon::im_status_close(&w->im);
}

void update(im_wnn *w, status_choice &st, const char *counter) {
  const jc_conv_buf *b = w->buf;
  if (is_converted(w)) {
    // The highlight covers the large clause, from its first small clause to the start of the one
    // after it. With display starts 0, 3, 5 and a large clause from 1 to 2, start is 3 and the
    // length is 2. The end index is held to n, whose entry serves as the end of the text.
    int start = b->clauses[b->lc_start].display;
    int end = b->clauses[b->lc_end <= b->n ? b->lc_end : b->n].display;
    paint(w, static_cast<unsigned>(start), static_cast<unsigned>(end - start),
          counter[0] ? counter : nullptr);
    switch (st.kind) {
      case status_choice::unchanged:
        break;
      case status_choice::kanji:
        show_status(w, kKanji, 2);
        break;
      case status_choice::page:
      case status_choice::error:
        show_status(w, st.text.data, st.text.len);
        break;
    }
  } else {
    // The dot as a display position: the large clause's display start plus
    // the dot's offset in its reading (equal while it is unconverted).
    int cursor = b->clauses[b->lc_start].display + jcDotOffset(w->buf);
    paint(w, static_cast<unsigned>(cursor), 0, nullptr);
    // A server error can leave the clause unconverted, so it must be shown from this branch too.
    if (st.kind == status_choice::error)
      show_status(w, st.text.data, st.text.len);
    else
      show_status(w, kKana, 2);
  }
}

// Returns 0 when the key was used here and 1 when it belongs to the terminal. The branch order
// matters: Shift+Space comes before the check for being off, since it also turns input on.
int handle_key(ui_im *im, unsigned char k, uint32_t sym, ui_im_key_event *event) {
  auto *w = reinterpret_cast<im_wnn *>(im);
  uint32_t s = UI_IM_KEY_SYM(sym);
  // event may be null, which counts as no Shift.
  bool shift = event && (event->state & UI_IM_SHIFT_MASK);
  status_choice st;
  char counter[32] = "";
  int result = 0;

  if (k == ' ' && shift) {
    if (w->on) {
      turn_off(w);
      return 0;
    }
    w->on = 1;
    update(w, st, counter);
    return 0;
  }
  if (!w->on) return 1;

  bool erase = s == UI_IM_KEY_BACKSPACE || s == UI_IM_KEY_DELETE || k == 8;
  if (k == ' ' && !erase) {
    // With an empty buffer, Space goes to the terminal.
    result = has_text(w) ? 0 : 1;
    if (is_converted(w))
      candidate_move(w, 0, st, counter, sizeof counter);
    else
      convert(w, st);
  } else if (k == '\r' || k == '\n') {
    if (has_text(w))
      commit(w);
    else
      result = 1;
  } else if (erase) {
    if (!has_text(w)) {
      result = 1;
    } else {
      // The pending romaji letter is itself shown in the buffer. Once the text before the dot
      // changes, a later romaji_remove would delete the wrong character, so the state is dropped.
      im_romaji_reset(&w->pending);
      w->list_shown = 0;
      if (is_converted(w))
        cancel_to_reading(w);
      else
        jcDeleteChar(w->buf, 1);
    }
  } else if (k == 0) {
    // Keys without a character, such as the arrows, arrive with k at 0 and are told apart by
    // keysym.
    bool converted = is_converted(w);
    if (s == UI_IM_KEY_UP || s == UI_IM_KEY_DOWN) {
      if (converted) {
        candidate_move(w, s == UI_IM_KEY_UP, st, counter, sizeof counter);
      } else {
        // On an unconverted reading, Up and Down start the conversion just as Space does.
        result = has_text(w) ? 0 : 1;
        convert(w, st);
      }
    } else if (s == UI_IM_KEY_RIGHT || s == UI_IM_KEY_LEFT) {
      // With nothing typed the arrows belong to the terminal.
      if (!has_text(w)) {
        result = 1;
      } else {
        bool right = s == UI_IM_KEY_RIGHT;
        int r;
        if (shift)
          r = right ? jcExpand(w->buf, 0, converted) : jcShrink(w->buf, 0, converted);
        else
          r = jcMove(w->buf, 0, right);
        // Other failures change no status; only a server error is reported.
        if (r < 0 && jcErrno == JC_ERR_WNN) {
          st.kind = status_choice::error;
          wnn_error_text(st.text);
        }
        // The dot or the clause limits may have moved, so a half-typed syllable can no longer be
        // completed in place.
        im_romaji_reset(&w->pending);
        w->list_shown = 0;
      }
    } else {
      result = 1;
    }
  } else if (k >= 0x7F) {
    // Only ASCII goes into the reading: a byte above it would be read back
    // as a JIS X 0201 katakana.
    result = 1;
  } else if (has_text(w) && is_converted(w)) {
    // A printable key accepts the shown candidate and becomes the first letter of the next
    // reading. commit has to run first, as it empties the buffer.
    if (k > 0x1F) {
      commit(w);
      if (!romaji(w, k)) result = 1;
    } else if (k == 3 || k == 7) {
      // Ctrl+C and Ctrl+G bring the reading back, and the key still goes on to the terminal.
      cancel_to_reading(w);
      result = 1;
    } else {
      result = 1;
    }
  } else if (k <= 0x1F) {
    result = 1;
  } else {
    w->list_shown = 0;
    if (!romaji(w, k)) result = 1;
  }
  // Also runs for keys passed on, and after commit, when the empty buffer clears the preedit and
  // the status returns to かな.
  update(w, st, counter);
  return result;
}

// Unlike Shift+Space, turning on here draws nothing; かな appears with the next key that reaches
// update.
int toggle_mode(ui_im *im) {
  auto *w = reinterpret_cast<im_wnn *>(im);
  if (w->on)
    turn_off(w);
  else
    w->on = 1;
  return 1;
}

int is_on(ui_im *im) { return reinterpret_cast<im_wnn *>(im)->on; }
void focus_in(ui_im *im) { imcommon::im_candidate_show(im, true); }
void focus_out(ui_im *im) { imcommon::im_candidate_show(im, false); }

void release_shared() {
  if (g_wchar_parser) g_wchar_parser->destroy(g_wchar_parser);
  g_wchar_parser = nullptr;
}

// Also takes a half-built instance from ime_wnn_new: calloc left the members not yet made at null,
// hence the tests. The buffer is destroyed before the connection it was created on is closed.
void release(im_wnn *w) {
  if (w->term_parser) w->term_parser->destroy(w->term_parser);
  if (w->term_conv) w->term_conv->destroy(w->term_conv);
  // Saving needs the server; without it the buffer is still released.
  if (w->buf && jcDestroyBuffer(w->buf, 1) < 0) jcDestroyBuffer(w->buf, 0);
  jcClose(w->wnn);
  free(w);
}

int delete_im(ui_im *im) {
  release(reinterpret_cast<im_wnn *>(im));
  // The count drops after the instance is gone; at 0 the shared parser goes too, and the next
  // ime_wnn_new makes a new one.
  unsigned left = g_module.instance_removed();
  if (left == 0) release_shared();
  return static_cast<int>(left);
}

// The library's questions and notices go to the message log as text, never
// as a format.
int wnn_message(const char *text) { return bl_msg_printf("%s\n", text ? text : ""); }
int wnn_confirm(const char *text) {
  bl_msg_printf("%s\n", text ? text : "");
  return 1;  // let the server create the user's files
}

}  // namespace
}  // namespace quillon_wnn

using namespace quillon_wnn;

extern "C" UI_IM_EXPORT im_info *ime_wnn_get_info(const char *locale, const char *encoding_name) {
  return imcommon::im_info_new("wnn", "Wnn", 0, nullptr, nullptr);
}

extern "C" UI_IM_EXPORT ui_im *ime_wnn_new(uint64_t magic, int term_encoding,
                                           ui_im_export_syms *syms, const char *engine) {
  if (!imcommon::im_api_is_compatible(magic)) return nullptr;
  syms = g_module.begin(syms);
  // The parser is made only for the first instance; later ones find it in place.
  if (g_module.is_first() && !g_wchar_parser && !(g_wchar_parser = wchar_parser_new()))
    return nullptr;

  auto *w = static_cast<im_wnn *>(calloc(1, sizeof(im_wnn)));
  bool ok = w != nullptr;
  if (ok) {
    w->term_encoding = term_encoding;
    // Both codecs come from the host and belong to the instance, which destroys them in release.
    ok = (w->term_conv = syms->host_conv_new(term_encoding)) != nullptr &&
         (w->term_parser = syms->host_parser_new(term_encoding)) != nullptr;
    if (ok) imcommon::im_count_lost(w->term_conv);
  }
  if (ok) {
    w->wnn = jcOpen(nullptr, "", 0, "", wnn_message, wnn_confirm, 0);
    if (!w->wnn) {
      // Read only to name the server in the message; an unset or empty JSERVER is printed as
      // (local).
      const char *server = getenv("JSERVER");
      bl_error_printf("Wnn: cannot reach the conversion server %s.\n",
                      server && *server ? server : "(local)");
      ok = false;
    }
  }
  if (ok) ok = (w->buf = jcCreateBuffer(w->wnn, 0, 0)) != nullptr;
  if (!ok) {
    if (w) release(w);
    // A failed first instance was never counted, so no delete_im would come to free the parser.
    if (g_module.is_first()) release_shared();
    return nullptr;
  }
  w->im.delete_im = delete_im;
  w->im.handle_key = handle_key;
  w->im.toggle_mode = toggle_mode;
  w->im.is_on = is_on;
  w->im.focus_in = focus_in;
  w->im.focus_out = focus_out;
  // Counted last, so that the early returns above leave the count as it was.
  g_module.instance_added();
  return &w->im;
}
