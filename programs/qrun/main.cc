// qrun: runs a program on a new pseudo-terminal in an encoding of its own,
// converting between it and the encoding of the terminal qrun runs in.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <ombu/bl_locale.h>

#include "child.h"
#include "encodings.h"
#include "im_session.h"
#include "relay.h"

namespace {

const char *prog = "qrun";

void usage(FILE *f) {
  fprintf(f,
          "NAME\n"
          "    qrun - run a program in another encoding inside this terminal\n"
          "\n"
          "SYNOPSIS\n"
          "    qrun [-e ENCODING] [-m INPUT_METHOD[:ARGUMENT]] [--toggle=KEY] [--]\n"
          "         COMMAND [ARGUMENT...]\n"
          "    qrun [OPTIONS] ssh://[USER@]HOST[:PORT][/COMMAND] [ARGUMENT...]\n"
          "    qrun -l\n"
          "\n"
          "DESCRIPTION\n"
          "    Starts COMMAND on a new pseudo-terminal of the same size as this one and\n"
          "    relays both ways: what the program writes is decoded from ENCODING and\n"
          "    shown in the encoding of this terminal (taken from the locale); what you\n"
          "    type is converted into ENCODING. Escape and control sequences pass\n"
          "    through untouched. Bytes that are not valid in ENCODING are shown as\n"
          "    U+FFFD (or '?' where this terminal cannot show it); a key whose character\n"
          "    ENCODING cannot hold is not sent, and the terminal bell rings.\n"
          "\n"
          "    With ssh://, COMMAND (or the login shell) runs on HOST over SSH. The\n"
          "    host key is checked against ~/.ssh/known_hosts: an unknown host is asked\n"
          "    about here, and a key that differs from the known one is refused. Login\n"
          "    tries the SSH agent and the keys in ~/.ssh first, then asks for the\n"
          "    password (three times at most). When the remote program ends, a key\n"
          "    press closes qrun.\n"
          "\n"
          "OPTIONS\n"
          "    -e, --encoding=NAME  encoding of the program (default: this terminal's);\n"
          "                         names as tesselconv -l lists them\n"
          "    -m, --input-method=NAME[:ARGUMENT]\n"
          "                         type through an input method: kbd (keyboard layouts;\n"
          "                         kbd:arabic, kbd:hebrew, kbd:isciihindi, ...), skk\n"
          "                         (skk:DICTIONARY for a dictionary file such as\n"
          "                         /usr/share/skk/SKK-JISYO.L, skk:HOST:PORT for an SKK\n"
          "                         server; plain skk asks the server on localhost:1178)\n"
          "                         or wnn (the server JSERVER names).\n"
          "                         Its status and the text being composed are shown on\n"
          "                         the terminal's last line, which the program then\n"
          "                         does not use; committed text goes to the program in\n"
          "                         ENCODING\n"
          "        --toggle=KEY     the key that turns the input method on and off:\n"
          "                         C-space (Control+Space, the default) or C-a .. C-z,\n"
          "                         C-\\, C-], C-^, C-_\n"
          "    -l, --list           list the encodings\n"
          "    -h, --help           show this text\n"
          "        --version        show the version\n"
          "\n"
          "EXIT STATUS\n"
          "    The exit status of COMMAND, 128 + N when it was ended by signal N, 2 for\n"
          "    a usage error or an unknown encoding, 127 when COMMAND cannot be run.\n"
          "    With ssh://, 255 when no terminal could be opened on HOST, otherwise 0\n"
          "    (the remote status does not reach qrun).\n"
          "\n"
          "EXAMPLE\n"
          "    qrun -e EUC-JP -- sh -c 'cat notes.euc; exec bash'\n"
          "    qrun -e SHIFT_JIS ssh://me@oldhost:2222\n"
          "    qrun -e EUC-JP ssh://me@oldhost/cat notes.euc\n");
}

// ---- the outer terminal ----

termios saved_tio;
bool raw_mode = false;

void restore_terminal() {
  if (raw_mode) {
    tcsetattr(0, TCSAFLUSH, &saved_tio);
    raw_mode = false;
  }
}

bool enter_raw_mode() {
  if (!isatty(0) || tcgetattr(0, &saved_tio) != 0) return false;
  termios raw = saved_tio;
  cfmakeraw(&raw);
  // Keys typed ahead (before qrun got here) are kept for the child.
  if (tcsetattr(0, TCSADRAIN, &raw) != 0) return false;
  raw_mode = true;
  return true;
}

// Signals reach the loop through a pipe.
int signal_pipe[2] = {-1, -1};

void on_signal(int sig) {
  int saved = errno;
  unsigned char s = static_cast<unsigned char>(sig);
  (void)!write(signal_pipe[1], &s, 1);
  errno = saved;
}

// The outer terminal's size (80 x 24 without a terminal).
winsize outer_size() {
  winsize ws;
  if (ioctl(0, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) {
    memset(&ws, 0, sizeof(ws));
    ws.ws_row = 24;
    ws.ws_col = 80;
  }
  return ws;
}

// The child's size: with an input method the last row is not its own.
winsize child_size(winsize ws, bool with_im) {
  if (with_im && ws.ws_row > 1) ws.ws_row--;
  return ws;
}

// "C-space", "C-@", "C-a" .. "C-z", "C-\\", "C-]", "C-^", "C-_": the byte the
// key sends, or -1.
int toggle_byte(const char *name) {
  if (!strcasecmp(name, "C-space") || !strcmp(name, "C-@")) return 0;
  if (strlen(name) == 3 && name[0] == 'C' && name[1] == '-') {
    unsigned char c = static_cast<unsigned char>(name[2]);
    if (c >= 'a' && c <= 'z') return c & 0x1F;
    if (strchr("\\]^_", c)) return c & 0x1F;
  }
  return -1;
}

using qrun::write_all;

const tesselconv::encoding *terminal_encoding() {
  const char *codeset = bl_get_codeset();
  const tesselconv::encoding *e = tesselconv::find_encoding(codeset);
  if (!e || !e->parser_new || !e->conv_new) {
    // The C locale's codeset and other names we cannot read and write: plain
    // ASCII is a subset of UTF-8, so UTF-8 shows it unchanged.
    e = tesselconv::find_encoding("UTF-8");
  }
  return e;
}

std::unique_ptr<qrun::relay> make_relay(const tesselconv::encoding *from,
                                        const tesselconv::encoding *to, qrun::unmappable policy) {
  ef_parser *p = from->parser_new();
  ef_conv *c = to->conv_new();
  if (!p || !c) {
    if (p) p->destroy(p);
    if (c) c->destroy(c);
    return nullptr;
  }
  return std::make_unique<qrun::relay>(p, c, qrun::is_iso2022_text(from->name), policy);
}

}  // namespace

int main(int argc, char **argv) {
  const char *encoding_name = nullptr, *im_spec = nullptr;
  int toggle = 0;
  static const option longopts[] = {{"encoding", required_argument, nullptr, 'e'},
                                    {"input-method", required_argument, nullptr, 'm'},
                                    {"toggle", required_argument, nullptr, 'T'},
                                    {"list", no_argument, nullptr, 'l'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  int opt;
  // '+': options end at the command, whose own options are its own.
  // ':' first: qrun says itself what is wrong, in one line.
  opterr = 0;
  for (;;) {
    // The argument getopt reads now: a long option, or a group of short ones.
    const char *current = optind < argc ? argv[optind] : "";
    if ((opt = getopt_long(argc, argv, "+:e:m:lh", longopts, nullptr)) == -1) break;
    char shortopt[3] = {'-', static_cast<char>(optopt), 0};
    const char *named = strncmp(current, "--", 2) == 0 || !optopt ? current : shortopt;
    switch (opt) {
      case 'e':
        encoding_name = optarg;
        break;
      case 'm':
        im_spec = optarg;
        break;
      case 'T':
        if ((toggle = toggle_byte(optarg)) < 0) {
          fprintf(stderr,
                  "%s: unknown toggle key '%s' (C-space, C-a .. C-z, C-\\, C-], C-^, C-_)\n", prog,
                  optarg);
          return 2;
        }
        break;
      case 'l': {
        size_t count;
        const tesselconv::encoding *all = tesselconv::encodings(&count);
        for (size_t i = 0; i < count; i++) {
          if (all[i].parser_new && all[i].conv_new) printf("%s\n", all[i].name);
        }
        return 0;
      }
      case 'h':
        usage(stdout);
        return 0;
      case 'V':
        printf("qrun (quillon) 0.1.0\n");
        return 0;
      case ':':
        fprintf(stderr, "%s: %s needs an argument (qrun --help tells how to use it)\n", prog,
                named);
        return 2;
      default:
        fprintf(stderr, "%s: unknown option '%s' (qrun --help tells how to use it)\n", prog, named);
        return 2;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "%s: no command given (qrun --help tells how to use it)\n", prog);
    return 2;
  }

  bl_locale_init("");
  const tesselconv::encoding *outer = terminal_encoding();
  const tesselconv::encoding *inner = outer;
  if (encoding_name) {
    inner = tesselconv::find_encoding(encoding_name);
    if (!inner) {
      fprintf(stderr, "%s: unknown encoding '%s' (qrun -l lists them)\n", prog, encoding_name);
      return 2;
    }
    if (!inner->parser_new || !inner->conv_new) {
      fprintf(stderr, "%s: %s can only be %s, not used for a terminal\n", prog, inner->name,
              inner->parser_new ? "read" : "written");
      return 2;
    }
  }
  bool convert = inner != outer;
  std::unique_ptr<qrun::relay> to_screen, to_child;
  if (convert) {
    to_screen = make_relay(inner, outer, qrun::unmappable::question_mark);
    to_child = make_relay(outer, inner, qrun::unmappable::drop);
    if (!to_screen || !to_child) {
      fprintf(stderr, "%s: out of memory\n", prog);
      return 2;
    }
    to_child->set_close_to_ascii(strncmp(inner->name, "ISO-2022-JP", 11) == 0);
  }

  std::unique_ptr<qrun::child> child;
  std::unique_ptr<qrun::im_session> im;
  if (im_spec) {
    std::string error;
    im = qrun::im_session::open(
        im_spec, inner->name, outer->name,
        [&child](const char *p, size_t n) {
          if (child) child->write_all(p, n);
        },
        [](const char *p, size_t n) { write_all(1, p, n); }, &error);
    if (!im) {
      fprintf(stderr, "%s: %s\n", prog, error.c_str());
      return 2;
    }
    im->set_toggle_byte(static_cast<unsigned char>(toggle));
  }

  if (pipe(signal_pipe) != 0) {
    fprintf(stderr, "%s: cannot make a pipe: %s\n", prog, strerror(errno));
    return 2;
  }
  fcntl(signal_pipe[0], F_SETFD, FD_CLOEXEC);
  fcntl(signal_pipe[1], F_SETFD, FD_CLOEXEC);
  fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);

  winsize ws = outer_size();
  std::string error;
  bool remote = strncmp(argv[optind], "ssh://", 6) == 0;
  if (remote && (argv[optind][6] == '\0' || argv[optind][6] == '/' || argv[optind][6] == ':')) {
    fprintf(stderr, "%s: no host in '%s'\n", prog, argv[optind]);
    return 2;
  }
  // Questions an SSH connection asks are answered on the terminal before
  // it turns raw.
  winsize cs = child_size(ws, im != nullptr);
  child = remote ? qrun::start_ssh(argv[optind], argv + optind + 1, cs, &error)
                 : qrun::start_local(argv + optind, cs, &error);
  if (!child) {
    fprintf(stderr, "%s: %s\n", prog, error.c_str());
    return remote ? 255 : 2;
  }
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGCHLD, SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  atexit(restore_terminal);
  enter_raw_mode();
  if (im) im->set_rows(ws.ws_row, ws.ws_col);

  std::string out;
  unsigned char buf[16 * 1024];
  bool child_done = false, stdin_open = true;
  char last_key = '\n';  // the last byte of the user's input sent to the child
  int ended_by = 0;
  for (;;) {
    pollfd fds[3] = {{child->fd(), POLLIN, 0}, {signal_pipe[0], POLLIN, 0}, {0, POLLIN, 0}};
    int nfds = stdin_open ? 3 : 2;
    bool buffered = child->has_buffered();
    if (poll(fds, nfds, child_done || buffered ? 0 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      unsigned char sigs[32];
      ssize_t n = read(signal_pipe[0], sigs, sizeof(sigs));
      for (ssize_t i = 0; i < n; i++) {
        if (sigs[i] == SIGWINCH) {
          ws = outer_size();
          if (im) im->set_rows(ws.ws_row, ws.ws_col);
          child->resize(child_size(ws, im != nullptr));
        } else if (sigs[i] == SIGCHLD) {
          if (child->reap()) child_done = true;
        } else {
          ended_by = sigs[i];
        }
      }
      if (ended_by) break;
    }
    bool got_output = false;
    if (buffered || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = child->read(buf, sizeof(buf));
      if (n > 0) {
        got_output = true;
        out.clear();
        if (convert) {
          to_screen->feed(buf, static_cast<size_t>(n), out);
        } else {
          out.assign(reinterpret_cast<const char *>(buf), static_cast<size_t>(n));
        }
        if (!write_all(1, out.data(), out.size())) break;
        if (im) im->redraw_if_shown();
      } else if (n < 0) {
        break;  // the program has ended
      }
    }
    if (stdin_open && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(0, buf, sizeof(buf));
      if (n > 0) {
        // Keys the input method does not take, and every key without one,
        // go to the child in its encoding.
        auto pass = [&](const char *p, size_t len) {
          std::string conv;
          if (convert) {
            to_child->feed(reinterpret_cast<const unsigned char *>(p), len, conv);
            if (to_child->take_unmapped()) write_all(1, "\a", 1);
          } else {
            conv.assign(p, len);
          }
          // A program that takes no more keys has ended (a remote one
          // ends so when a key answers its exit prompt).
          if (!child->write_all(conv.data(), conv.size())) child_done = true;
          if (!conv.empty()) last_key = conv.back();
        };
        if (im) {
          im->keys(buf, static_cast<size_t>(n), pass);
        } else {
          pass(reinterpret_cast<const char *>(buf), static_cast<size_t>(n));
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        stdin_open = false;
        // Input from a pipe or a file ended: the child reads an end of file,
        // as if Control+D were typed (twice after a line without its end).
        if (n == 0) child->send_eof(last_key != '\n');
      }
    }
    if (child_done && !got_output) break;  // its last output is shown
  }
  if (convert) {
    out.clear();
    to_screen->finish(out);
    write_all(1, out.data(), out.size());
  }
  if (im) im->release_line();
  // A remote program's end leaves the plug-in's exit prompt on the line:
  // what the shell prints next starts on a line of its own.
  if (remote) write_all(1, "\r\n", 2);
  restore_terminal();
  // Deleting the input method may print (a user dictionary it cannot save):
  // only now does a line end return to the first column.
  im.reset();
  int status = child->finish();
  if (ended_by) {
    signal(ended_by, SIG_DFL);
    raise(ended_by);
    return 128 + ended_by;
  }
  return status;
}
