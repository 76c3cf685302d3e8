// tesselconv: converts text between the encodings of libtessel.
//
//   tesselconv [-f FROM] [-t TO[//IGNORE][//TRANSLIT]] [-c] [-s] [-o OUTPUT]
//   [FILE...] tesselconv -l
//
// Input is read in fixed-size chunks; the incomplete character at the end
// of a chunk is carried into the next, so memory stays constant.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>
#include <tessel/ef_ucs4_map.h>

#include "encodings.h"

namespace {

constexpr size_t chunk_size = 64 * 1024;
constexpr size_t out_size = 64 * 1024;
constexpr size_t max_carry = 4096;

const char *prog = "tesselconv";

// What went wrong in the current input, for the report.
struct input_stats {
  unsigned long long malformed = 0;  // bytes skipped or left incomplete
  unsigned long long first_malformed = 0;
  unsigned long long unconvertible = 0;  // characters the target cannot hold
  unsigned long long first_unconvertible = 0;
};

// The input being read, for the skip listener and the illegal_char hook,
// which turn positions in the current buffer into stream offsets.
struct reading {
  ef_parser *parser;
  const unsigned char *buffer;  // the current buffer
  size_t buffer_len;
  unsigned long long buffer_offset;  // stream offset of buffer[0]
  input_stats *stats;
};

reading current;

void count_skipped(void *, ef_parser *parser, const unsigned char *bytes, size_t count) {
  if (parser != current.parser) return;
  input_stats *s = current.stats;
  if (s->malformed == 0)
    s->first_malformed = current.buffer_offset + static_cast<size_t>(bytes - current.buffer);
  s->malformed += count;
}

// Bytes the parser of only_controls skipped.
size_t probe_skipped;

void count_probe_skips(void *, ef_parser *, const unsigned char *, size_t count) {
  probe_skipped += count;
}

// Whether the skip listener counts what the input loses (not with -c).
bool reporting_skips;

size_t count_illegal(ef_conv *, unsigned char *, size_t, int *, const ef_char *) {
  input_stats *s = current.stats;
  if (s->unconvertible++ == 0)
    s->first_unconvertible =
        current.buffer_offset + (current.buffer_len - current.parser->mark_remaining);
  return 0;
}

void usage(FILE *f) {
  fprintf(f,
          "usage: %s [-f FROM] [-t TO] [-c] [-s] [-o OUTPUT] [FILE...]\n"
          "       %s -l\n"
          "  -f, --from-code=NAME  encoding of the input (default UTF-8)\n"
          "  -t, --to-code=NAME    encoding of the output (default UTF-8); "
          "NAME//IGNORE is -c,\n"
          "                        NAME//TRANSLIT drops what TO cannot hold "
          "and says how much\n"
          "  -c                    drop malformed input and characters TO "
          "cannot hold, silently\n"
          "  -s, --silent          do not report malformed or unrepresentable "
          "input (the\n"
          "                        exit status still tells)\n"
          "  -o, --output=FILE     write to FILE instead of standard output; "
          "FILE is replaced\n"
          "                        only when the run succeeds\n"
          "  -l, --list            list the encodings and their aliases\n"
          "  -?, --help            show this help\n"
          "      --version         show the version\n"
          "With no FILE, or when FILE is -, standard input is read.\n"
          "Exit status: 0 done, 1 input was malformed or not representable, 2 "
          "failure.\n",
          prog, prog);
}

void list_encodings() {
  for (int table = 0; table < 2; table++) {
    size_t count;
    const tesselconv::encoding *all =
        table == 0 ? tesselconv::encodings(&count) : tesselconv::program_encodings(&count);
    for (size_t i = 0; i < count; i++) {
      printf("%-12s", all[i].name);
      if (all[i].aliases && *all[i].aliases) printf(" (%s)", all[i].aliases);
      if (!all[i].parser_new) printf(" [write only]");
      if (!all[i].conv_new) printf(" [read only]");
      if (all[i].note && *all[i].note) printf(": %s", all[i].note);
      printf("\n");
    }
  }
}

// Flushes standard output after -l, --help or --version; false (with a
// message) when it could not be written.
bool stdout_ok() {
  if (fflush(stdout) == 0 && !ferror(stdout)) return true;
  fprintf(stderr, "%s: cannot write to 'standard output': %s\n", prog,
          strerror(errno ? errno : EIO));
  return false;
}

// The temporary output file, removed by the signal handler; written only
// with the signals blocked.
char temp_for_signal[PATH_MAX + 16];

void on_fatal_signal(int sig) {
  if (temp_for_signal[0]) unlink(temp_for_signal);
  signal(sig, SIG_DFL);
  raise(sig);
}

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void block_fatal_signals(sigset_t *old) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : fatal_signals) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, old);
}

// The longest output path handled, with room for the temporary suffix.
constexpr size_t path_room = PATH_MAX + 16;
constexpr char temp_suffix[] = ".XXXXXX";

// Follows a chain of symbolic links from `path` to the path they end in,
// which may not exist yet (a dangling link names the file to create), into
// p[path_room]; false when a path is too long.
bool resolve_links(const char *path, char *p) {
  size_t len = strlen(path);
  if (len >= path_room) return false;
  memcpy(p, path, len + 1);
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(p, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buf[PATH_MAX];
    ssize_t n = readlink(p, buf, sizeof(buf) - 1);
    if (n < 0) return true;
    buf[n] = '\0';
    // An absolute target replaces the path; a relative one replaces its
    // last component.
    const char *slash = strrchr(p, '/');
    size_t dir = buf[0] == '/' || !slash ? 0 : static_cast<size_t>(slash - p) + 1;
    if (dir + static_cast<size_t>(n) >= path_room) return false;
    memcpy(p + dir, buf, static_cast<size_t>(n) + 1);
  }
  return true;
}

// Output sink: standard output, the named file, or a temporary file beside
// it that replaces it at the end (so an output that is also an input is
// read whole before it is overwritten).
struct sink {
  int fd = 1;
  const char *name = "standard output";
  char final_path[path_room] = "", temp_path[path_room] = "";
  bool failed = false;

  bool open(const char *path) {
    name = path;
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      // A device or pipe is written as it is.
      fd = ::open(path, O_WRONLY | O_TRUNC);
    } else {
      // Through symbolic links, replace the file they end in.
      char target[path_room], tmpl[path_room];
      if (!resolve_links(path, target) ||
          strlen(target) + sizeof(temp_suffix) > sizeof(temp_for_signal)) {
        errno = ENAMETOOLONG;
        fd = -1;
      } else {
        memcpy(tmpl, target, strlen(target));
        memcpy(tmpl + strlen(target), temp_suffix, sizeof(temp_suffix));
        sigset_t old;
        block_fatal_signals(&old);
        fd = mkstemp(tmpl);
        if (fd >= 0) {
          memcpy(temp_for_signal, tmpl, strlen(tmpl) + 1);
          memcpy(temp_path, tmpl, strlen(tmpl) + 1);
          memcpy(final_path, target, strlen(target) + 1);
        }
        sigprocmask(SIG_SETMASK, &old, nullptr);
      }
      if (fd >= 0) {
        mode_t mode;
        if (exists) {
          mode = st.st_mode & 07777;
          // Keep the owner where we may (as root); otherwise the file
          // becomes ours, as any rewrite by its user would.
          if (fchown(fd, st.st_uid, st.st_gid) != 0) mode &= 0777;
        } else {
          mode_t mask = umask(0);
          umask(mask);
          mode = 0666 & ~mask;
        }
        fchmod(fd, mode);
      }
    }
    if (fd < 0) {
      fprintf(stderr, "%s: cannot open output '%s': %s\n", prog, path, strerror(errno));
      return false;
    }
    return true;
  }

  bool write_all(const unsigned char *p, size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        fprintf(stderr, "%s: cannot write to '%s': %s\n", prog, name, strerror(errno));
        failed = true;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }

  // Closes the output. With `keep` true the temporary file replaces the
  // target; otherwise (the run failed) it is removed and the old file stays.
  bool finish(bool keep) {
    bool ok = !failed;
    if (fd != 1) {
      if (close(fd) != 0 && ok) {
        fprintf(stderr, "%s: cannot write to '%s': %s\n", prog, name, strerror(errno));
        ok = false;
      }
      fd = 1;
    }
    if (temp_path[0]) {
      if (ok && keep && rename(temp_path, final_path) != 0) {
        fprintf(stderr, "%s: cannot write to '%s': %s\n", prog, name, strerror(errno));
        ok = false;
      }
      if (!ok || !keep) unlink(temp_path);
      sigset_t old;
      block_fatal_signals(&old);
      temp_for_signal[0] = '\0';
      sigprocmask(SIG_SETMASK, &old, nullptr);
      temp_path[0] = '\0';
    }
    return ok;
  }
};

// Converts one input stream; false when the output failed. The converter
// reads the parser itself, so it takes its fast paths in both modes; when
// reporting, the skip listener and the illegal_char hook count what is lost.
// True when `tail`, left unread at the end of a stream, holds only complete
// control functions that have taken effect (a closing ESC ( B or SI): a
// parser of the same encoding given it with two newline bytes after it
// reads two newlines and nothing else (two, so that the first byte of a
// cut UTF-16 or UTF-32 unit cannot pass). Anything else (a cut character,
// a single shift waiting for its character, which the newline breaks and
// which is then skipped) is malformed.
bool only_controls(ef_parser *(*make)(void), const unsigned char *tail, size_t n) {
  unsigned char probe[66];
  if (n + 2 > sizeof(probe)) return false;
  memcpy(probe, tail, n);
  probe[n] = probe[n + 1] = '\n';
  ef_parser *p = make();
  if (!p) return false;
  p->set_input(p, probe, n + 2);
  probe_skipped = 0;
  ef_set_skip_listener(count_probe_skips, nullptr);
  bool ok = true;
  for (int i = 0; i < 2 && ok; i++) {
    ef_char ch;
    ok = ef_parser_next_char(p, &ch) && ch.cs == US_ASCII && ch.size == 1 && ch.ch[0] == '\n';
  }
  ok = ok && p->remaining == 0 && probe_skipped == 0;
  ef_set_skip_listener(reporting_skips ? count_skipped : nullptr, nullptr);
  p->destroy(p);
  return ok;
}

// True when the encoding reads the byte 0x0A alone as a line feed; then
// it is never part of another character (not so in UTF-16 or UTF-32).
bool line_feed_alone(ef_parser *(*make)(void)) {
  const unsigned char lf = '\n';
  ef_parser *p = make();
  if (!p) return false;
  p->set_input(p, &lf, 1);
  ef_char ch;
  bool ok = p->next_char(p, &ch) && p->remaining == 0 &&
            ((ch.cs == US_ASCII && ch.size == 1 && ch.ch[0] == '\n') ||
             (ch.cs == ISO10646_UCS4 && ch.size == 4 && ch.ch[3] == '\n' && !ch.ch[0] &&
              !ch.ch[1] && !ch.ch[2]));
  p->destroy(p);
  return ok;
}

bool convert_stream(int fd, const char *name, ef_parser *parser, ef_parser *(*parser_new)(void),
                    ef_conv *conv, sink &out, input_stats &stats, bool *read_failed) {
  // Left uninitialised: a small input touches only the pages it uses.
  struct buffers {
    unsigned char *in = static_cast<unsigned char *>(malloc(chunk_size + max_carry));  // + carry
    unsigned char *out = static_cast<unsigned char *>(malloc(out_size));
    ~buffers() {
      free(in);
      free(out);
    }
  } bufs;
  if (!bufs.in || !bufs.out) {
    fprintf(stderr, "%s: out of memory\n", prog);
    *read_failed = true;
    return true;
  }
  unsigned char *const buf = bufs.in, *const obuf = bufs.out;
  size_t carry = 0;
  unsigned long long consumed = 0;  // stream offset of buf[0]
  // What follows the last line end of a chunk (when that is near its end)
  // waits for the next chunk, so that the converter sees each character
  // with the one after it, as in one buffer: the JIS X 0213 encodings write
  // a letter followed by its combining mark as one code, and a letter last
  // in a buffer is written alone.
  const bool hold_lines = line_feed_alone(parser_new);
  parser->init(parser);
  current.parser = parser;
  current.stats = &stats;
  // Converts buf[0, len); returns the bytes left unread at its end (the
  // beginning of a character), or (size_t)-1 when the output failed.
  auto convert_buffer = [&](size_t len) -> size_t {
    current.buffer = buf;
    current.buffer_len = len;
    current.buffer_offset = consumed;
    parser->set_input(parser, buf, len);
    size_t n;
    while ((n = conv->convert(conv, obuf, out_size, parser)) > 0) {
      if (!out.write_all(obuf, n)) return static_cast<size_t>(-1);
    }
    return parser->at_end ? parser->remaining : 0;
  };
  for (;;) {
    ssize_t r = read(fd, buf + carry, chunk_size);
    if (r < 0) {
      if (errno == EINTR) continue;
      fprintf(stderr, "%s: cannot read '%s': %s\n", prog, name, strerror(errno));
      *read_failed = true;
      break;
    }
    if (r == 0) break;
    size_t len = carry + static_cast<size_t>(r);
    size_t use = len;
    if (hold_lines) {
      size_t lo = len > max_carry / 2 ? len - max_carry / 2 : 0;
      for (size_t i = len; i > lo; i--) {
        if (buf[i - 1] == '\n') {
          use = i;
          break;
        }
      }
    }
    size_t left = convert_buffer(use);
    if (left == static_cast<size_t>(-1)) return false;
    // What the parser left is the beginning of a character: keep it.
    if (left > max_carry - (len - use)) {
      // Far longer than any character or escape sequence: give it up as
      // malformed rather than grow without bound.
      if (stats.malformed == 0) stats.first_malformed = consumed + (use - left);
      stats.malformed += left;
      left = 0;
    }
    carry = left + (len - use);
    memmove(buf, buf + use - left, carry);
    consumed += len - carry;
  }
  if (carry > 0) {
    // The rest held back at the last line end, and a tail that stays cut.
    size_t left = convert_buffer(carry);
    if (left == static_cast<size_t>(-1)) return false;
    memmove(buf, buf + carry - left, left);
    consumed += carry - left;
    carry = left;
  }
  if (carry > 0 && !only_controls(parser_new, buf, carry)) {
    if (stats.malformed == 0) stats.first_malformed = consumed;
    stats.malformed += carry;
  }
  return true;
}

// True when a table module could not be loaded: the characters it maps were
// lost to the install, not to the target, so this is reported once, as an
// error of its own, in place of counting them as not representable.
bool module_missing(const tesselconv::encoding *src, const tesselconv::encoding *dst) {
  static bool reported = false;
  const char *tried;
  const char *module = ef_map_unloaded_module(&tried);
  if (!module) return false;
  if (!reported) {
    fprintf(
        stderr,
        "%s: cannot convert from %s to %s: the table module %s could not be loaded (tried %s)\n",
        prog, src->name, dst->name, module, tried);
    reported = true;
  }
  return true;
}

// One of -f or -t: the encoding, or null after a message.
const tesselconv::encoding *lookup(const char *spec, unsigned *suffixes) {
  char name[128];
  const char *bad;
  if (!tesselconv::split_name(spec, name, sizeof(name), suffixes, &bad)) {
    fprintf(stderr, "%s: unknown suffix '//%s' in '%s' (IGNORE and TRANSLIT are known)\n", prog,
            bad, spec);
    return nullptr;
  }
  const tesselconv::encoding *e = tesselconv::find_program_encoding(name);
  if (!e) {
    const tesselconv::encoding *near = tesselconv::nearest_encoding(name);
    fprintf(stderr, "%s: unknown encoding '%s' (nearest: %s; tesselconv -l lists them)\n", prog,
            name, near ? near->name : "none");
  }
  return e;
}

}  // namespace

int main(int argc, char **argv) {
  const char *from = "UTF-8", *to = "UTF-8", *output = nullptr;
  bool drop = false, list = false, silent = false;
  enum { opt_version = 256 };
  static const option longopts[] = {
      {"from-code", required_argument, nullptr, 'f'}, {"to-code", required_argument, nullptr, 't'},
      {"output", required_argument, nullptr, 'o'},    {"list", no_argument, nullptr, 'l'},
      {"silent", no_argument, nullptr, 's'},          {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, opt_version}, {nullptr, 0, nullptr, 0}};
  opterr = 0;  // the messages below carry the program's name
  int opt;
  while ((opt = getopt_long(argc, argv, ":f:t:co:lsh?", longopts, nullptr)) != -1) {
    switch (opt) {
      case 'f':
        from = optarg;
        break;
      case 't':
        to = optarg;
        break;
      case 'c':
        drop = true;
        break;
      case 'o':
        output = optarg;
        break;
      case 'l':
        list = true;
        break;
      case 's':
        silent = true;
        break;
      case 'h':
        usage(stdout);
        return stdout_ok() ? 0 : 2;
      case opt_version:
        printf("tesselconv (quillon) 0.1\n");
        return stdout_ok() ? 0 : 2;
      case ':':
        if (strncmp(argv[optind - 1], "--", 2) != 0) {
          fprintf(stderr,
                  "%s: option -%c needs an argument (tesselconv --help lists the "
                  "options)\n",
                  prog, optopt);
        } else {
          fprintf(stderr,
                  "%s: option '%s' needs an argument (tesselconv --help lists "
                  "the options)\n",
                  prog, argv[optind - 1]);
        }
        return 2;
      default:
        // -? itself (getopt gives '?' for it as for an unknown option).
        if (optopt == '?' || (optopt == 0 && strncmp(argv[optind - 1], "--", 2) != 0 &&
                              argv[optind - 1][strlen(argv[optind - 1]) - 1] == '?')) {
          usage(stdout);
          return stdout_ok() ? 0 : 2;
        }
        if (optopt) {
          fprintf(stderr, "%s: unknown option -%c (tesselconv --help lists the options)\n", prog,
                  optopt);
        } else {
          fprintf(stderr, "%s: unknown option '%s' (tesselconv --help lists the options)\n", prog,
                  argv[optind - 1]);
        }
        return 2;
    }
  }
  if (list) {
    list_encodings();
    return stdout_ok() ? 0 : 2;
  }

  unsigned from_suffixes, to_suffixes;
  const tesselconv::encoding *src = lookup(from, &from_suffixes);
  if (!src) return 2;
  const tesselconv::encoding *dst = lookup(to, &to_suffixes);
  if (!dst) return 2;
  if (!src->parser_new) {
    fprintf(stderr, "%s: cannot read %s\n", prog, src->name);
    return 2;
  }
  if (!dst->conv_new) {
    fprintf(stderr, "%s: cannot write %s\n", prog, dst->name);
    return 2;
  }
  // //IGNORE is -c. //TRANSLIT has no transliteration table: what TO
  // cannot hold is dropped, and counted in a note, with status 0.
  if (to_suffixes & tesselconv::suffix_ignore) drop = true;
  bool translit = (to_suffixes & tesselconv::suffix_translit) != 0;

  // With -o a temporary file exists while the run lasts: the fatal signals
  // remove it before they end the process. (Without -o there is nothing to
  // clean up, and no handler to install.)
  if (output) {
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : fatal_signals) {
      struct sigaction old;
      // A signal the caller ignores stays ignored.
      if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      sigaction(s, &sa, nullptr);
    }
  }

  sink out;
  if (output && !out.open(output)) return 2;

  ef_parser *parser = src->parser_new();
  ef_conv *conv = dst->conv_new();
  if (!parser || !conv) {
    fprintf(stderr, "%s: out of memory\n", prog);
    if (parser) parser->destroy(parser);
    if (conv) conv->destroy(conv);
    out.finish(false);
    return 2;
  }
  if (!drop) {
    conv->illegal_char = count_illegal;
    reporting_skips = true;
    ef_set_skip_listener(count_skipped, nullptr);
  }

  static const char *const standard_input[] = {"-"};
  const char *const *files = optind < argc ? argv + optind : standard_input;
  int file_count = optind < argc ? argc - optind : 1;
  bool read_failed = false, problems = false, write_ok = true, any_missing = false;
  for (int fi = 0; fi < file_count; fi++) {
    const char *file = files[fi];
    bool is_stdin = strcmp(file, "-") == 0;
    const char *name = is_stdin ? "standard input" : file;
    int fd = is_stdin ? 0 : open(file, O_RDONLY);
    if (fd < 0) {
      fprintf(stderr, "%s: cannot open '%s': %s\n", prog, file, strerror(errno));
      read_failed = true;
      continue;
    }
    input_stats stats;
    write_ok = convert_stream(fd, name, parser, src->parser_new, conv, out, stats, &read_failed);
    if (!is_stdin) close(fd);
    bool missing = module_missing(src, dst);
    if (missing) problems = any_missing = true;
    if (!drop) {
      if (stats.malformed) {
        if (!silent) {
          fprintf(stderr,
                  "%s: %s: %llu malformed input byte%s skipped (first at byte "
                  "offset %llu)\n",
                  prog, name, stats.malformed, stats.malformed == 1 ? "" : "s",
                  stats.first_malformed);
        }
        problems = true;
      }
      if (missing) {
        // Reported above.
      } else if (stats.unconvertible && translit) {
        if (!silent) {
          fprintf(stderr,
                  "%s: %s: %llu character%s not representable in %s dropped "
                  "(first at byte offset %llu; "
                  "no transliteration)\n",
                  prog, name, stats.unconvertible, stats.unconvertible == 1 ? "" : "s", dst->name,
                  stats.first_unconvertible);
        }
      } else if (stats.unconvertible) {
        if (!silent) {
          fprintf(stderr,
                  "%s: %s: %llu character%s not representable in %s (first at "
                  "byte offset %llu)\n",
                  prog, name, stats.unconvertible, stats.unconvertible == 1 ? "" : "s", dst->name,
                  stats.first_unconvertible);
        }
        problems = true;
      }
    }
    if (!write_ok) break;
  }
  if (write_ok) {
    // The output ends in the initial state (ESC ( B, SI, ~}), so outputs
    // can be concatenated.
    unsigned char closing[EF_CONV_FINISH_MAX];
    size_t n = ef_conv_finish(conv, closing, sizeof(closing));
    if (n != static_cast<size_t>(-1) && n > 0) write_ok = out.write_all(closing, n);
  }
  bool failed = !write_ok || read_failed;
  // Output that lacks the characters of a table module that could not be
  // loaded does not replace the file -o names.
  if (!out.finish(!failed && !any_missing)) failed = true;
  ef_set_skip_listener(nullptr, nullptr);
  parser->destroy(parser);
  conv->destroy(conv);
  int status = failed ? 2 : problems ? 1 : 0;
#ifndef TESSELCONV_NORMAL_EXIT
  // Everything is written (through write(2); standard output's stdio
  // buffer is not used on this path) and closed: end at once, without the
  // libraries' exit handlers and destructors, which have nothing left to do
  // but would fault their pages in. (Sanitizer builds return, so that the
  // leak check runs.)
  _exit(status);
#else
  return status;
#endif
}
