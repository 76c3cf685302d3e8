// An input method inside qrun: the plug-in loaded by name with a host of its
// own, keys from the terminal delivered to it, commits sent to the child,
// and its preedit and status text drawn on the terminal's last line, which
// qrun keeps for it (the child gets one row less).
#ifndef QRUN_IM_SESSION_H
#define QRUN_IM_SESSION_H

#include <stddef.h>

#include <functional>
#include <memory>
#include <string>

#include <im/ui_im.h>

#include "im_host.h"

namespace qrun {

class im_session {
 public:
  using sink = std::function<void(const char *bytes, size_t len)>;

  // `spec` is NAME or NAME:ARGUMENT (kbd:arabic, skk:/path/to/dict, wnn).
  // `child_encoding` and `screen_encoding` are tesselconv names. Commits go
  // to `to_child` (already in the child's encoding); drawing goes to
  // `to_screen` (in the screen's encoding).
  static std::unique_ptr<im_session> open(const char *spec, const char *child_encoding,
                                          const char *screen_encoding, sink to_child,
                                          sink to_screen, std::string *error);
  ~im_session();
  im_session(const im_session &) = delete;
  im_session &operator=(const im_session &) = delete;

  // The toggle key: Control+Space (a NUL byte) unless set otherwise.
  void set_toggle_byte(unsigned char b) { toggle_byte_ = b; }

  // Bytes typed on the terminal. What the input method does not take goes
  // to `pass`, the normal way to the child (converted into its encoding),
  // in the order typed.
  void keys(const unsigned char *p, size_t n, const sink &pass);

  // The terminal has `rows` rows; the last is the input method's.
  void set_rows(int rows, int cols);
  // After the child wrote to the screen: draws the last line again when it
  // shows something (a full-screen program may have cleared it).
  void redraw_if_shown();
  // Gives the last line back to the terminal as it was; nothing is drawn
  // on it afterwards.
  void release_line();

  // Listener and window operations (reached from the plug-in).
  void paint(vt_char *cells, unsigned int count, int cursor);
  void commit(const unsigned char *bytes, size_t len);
  void status_text(ef_parser *parser, const unsigned char *text);
  void status_visible(bool on);
  void status_closed();

 private:
  im_session() = default;
  void draw();
  // Runs a call into the plug-in with its standard error caught: a message
  // printed while the terminal is raw would break the program's screen, so
  // it is shown on the input method's line instead (with the bell).
  template <class Call>
  int caught(Call call);
  void show_note(const std::string &text);
  std::string to_screen_bytes(const std::vector<ef_char> &chars);

  imhost::plugin plugin_;
  ui_im_export_syms syms_{};
  ui_im_event_listener listener_{};
  ui_im *im_ = nullptr;
  sink to_child_, to_screen_;
  ef_conv *screen_conv_ = nullptr;
  unsigned char toggle_byte_ = 0;
  int rows_ = 24, cols_ = 80;
  std::string preedit_;  // in the screen's encoding, with rendition sequences
  std::string status_;   // in the screen's encoding
  bool status_shown_ = false;
  bool drawn_ = false;
  bool released_ = false;        // the last line was given back
  int note_pipe_[2] = {-1, -1};  // where the plug-in's standard error goes
  std::string note_;             // its last message, until the next key
  std::string pending_esc_;      // an escape sequence of keys cut by a read
};

}  // namespace qrun

#endif
