// The SKK dictionaries: a learning local dictionary (UTF-8, saved when the
// module is finalised) and a read-only global dictionary file or server.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ombu/bl_debug.h>
#include <ombu/bl_path.h>

#include "dict_line.h"
#include "dict_server.h"
#include "file_replace.h"
#include "skk_dict.h"

namespace skk {
namespace {

// The cap covers a whole candidate set, local and global candidates together; set_add_line ignores
// what goes beyond it.
constexpr int kMaxCands = 99;
constexpr int kMaxCompletions = 100;
constexpr size_t kReplyCap = 65536;  // bytes of one server reply kept
// These two numbers are the encodings asked of make_parser and make_conv.
constexpr int kUtf8 = 40;
constexpr int kEucjp = 41;
constexpr const char *kLocalName = "quillon/skk-jisyo";

// A bucket mixes two kinds of line: pointers into the table's file buffer, and learned lines with
// an allocation of their own. in_buffer tells them apart wherever a line is freed, stamped or
// saved.
struct bucket {
  char **lines;
  unsigned int count;
  unsigned int cap;
};

// One line of the file as read: where it starts in the buffer, its length
// without the line end, and whether a learned line has taken its place.
struct file_line {
  size_t off;
  size_t len;
  bool replaced;
};

// The file is held as one block, `buf`, with its lines cut by NULs. The buckets point into it for
// look-up, while `lines` keeps every line in file order for saving. Learned lines are found in the
// buckets alone. An all-zero table is a valid empty one.
struct dict_table {
  bucket buckets[256];
  char *buf;
  size_t size;
  file_line *lines;
  size_t nlines;
};

enum global_kind { kNone = 0, kFile = 1, kServer = 2 };

struct module_state {
  dict_table local;
  ef_parser *local_parser;
  ef_conv *local_conv;
  // Set before the load is attempted, so a missing file is not looked for again until dict_final
  // resets the state.
  bool local_tried;
  bool local_dirty;

  dict_table global;
  ef_parser *global_parser;
  ef_conv *global_conv;
  bool global_utf8;
  // An owned copy, already without the ":utf8" ending that dict_set_global cuts off.
  char *global_spec;
  bool global_tried;
  // A global_kind value, meaningful once global_tried is set. kNone then means that opening failed
  // or the server was dropped, and open_global does not try again.
  int kind;
  int sock = -1;
  bool server_completion;

  // The stamp for the next learned line, 1 to 65535. Zero is kept for lines that come from a file,
  // so a learned line ranks above them in output_completion.
  uint16_t stamp = 1;
};

module_state st;
// The makers and the timeouts live outside module_state, so the reset in dict_final leaves them in
// place.
parser_maker make_parser;
conv_maker make_conv;
int connect_ms = 500;
int reply_ms = 500;
// Carries the outcome from the note_illegal callback back to to_bytes, which clears it before each
// conversion.
bool saw_illegal;

// ---- the index ----

bool in_buffer(const dict_table &t, const char *line) {
  // The address decides ownership: a line inside the block goes away with `buf` and must not be
  // freed by itself, a line outside it came from stamped_line and must be.
  return t.buf && line >= t.buf && line < t.buf + t.size + 1;
}

// For a learned line the two bytes behind its NUL hold the stamp, high byte first: bytes 1 and 2
// give 258. Any line put into a bucket from outside the buffer must therefore come from
// stamped_line, or this reads past its end.
uint16_t stamp_of(const dict_table &t, const char *line) {
  if (in_buffer(t, line)) return 0;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(line + strlen(line) + 1);
  return static_cast<uint16_t>(s[0] << 8 | s[1]);
}

// On failure the bucket is unchanged and the line still belongs to the caller. Capacity doubles
// from 8, or from the exact count that table_load allocated.
bool bucket_push(bucket &b, char *line) {
  if (b.count == b.cap) {
    unsigned int cap = b.cap ? b.cap * 2 : 8;
    auto *lines = static_cast<char **>(realloc(b.lines, cap * sizeof(char *)));
    if (!lines) return false;
    b.lines = lines;
    b.cap = cap;
  }
  b.lines[b.count++] = line;
  return true;
}

// The learned lines go first, because in_buffer needs `buf` to recognise them. The final memset
// leaves an empty table that can be loaded or searched again.
void table_free(dict_table &t) {
  for (bucket &b : t.buckets) {
    for (unsigned int i = 0; i < b.count; i++) {
      if (!in_buffer(t, b.lines[i])) free(b.lines[i]);
    }
    free(b.lines);
  }
  free(t.buf);
  free(t.lines);
  memset(&t, 0, sizeof(t));
}

// Reads a file whole (NUL-terminated); null for a missing, unreadable,
// empty or non-regular file.
char *read_file(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat sb;
  char *buf = nullptr;
  if (fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > 0) {
    size_t len = static_cast<size_t>(sb.st_size);
    // The extra byte takes the NUL, so the last line is a C string even without a line end.
    buf = static_cast<char *>(malloc(len + 1));
    size_t got = 0;
    while (buf && got < len) {
      ssize_t n = read(fd, buf + got, len - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (buf && got > 0) {
      buf[got] = '\0';
      *size = got;
    } else {
      free(buf);
      buf = nullptr;
    }
  }
  close(fd);
  return buf;
}

// Loads a dictionary file into `t`: every line is cut at its end (LF, or CR
// LF), and lines that hold a key (a space, not a ";;" comment, no NUL byte)
// are indexed.
bool table_load(dict_table &t, const char *path) {
  size_t size = 0;
  char *buf = read_file(path, &size);
  if (!buf) return false;
  size_t n = 0;
  // One slot per LF plus one for a last line without LF: "a\nb" needs both of its 2 slots,
  // "a\nb\n" gets 3 and leaves one unused.
  for (size_t i = 0; i < size; i++) n += buf[i] == '\n';
  n++;
  auto *lines = static_cast<file_line *>(calloc(n, sizeof(file_line)));
  if (!lines) {
    free(buf);
    return false;
  }
  // The index is built in two passes, first counting the lines of each bucket and then filling
  // arrays of exactly that size.
  unsigned int counts[256] = {};
  size_t nlines = 0;
  for (size_t off = 0; off < size;) {
    char *lf = static_cast<char *>(memchr(buf + off, '\n', size - off));
    size_t end = lf ? static_cast<size_t>(lf - buf) : size;
    size_t len = end - off;
    if (lf) *lf = '\0';
    // With a CR the line loses one more byte: "k /a/" followed by CR LF has length 6 up to the LF
    // and ends up with 5. The length has to shrink too, since save_local writes by length.
    if (len > 0 && buf[off + len - 1] == '\r') buf[off + --len] = '\0';
    lines[nlines++] = {off, len, false};
    off = end + 1;
  }
  // Lines refused here can't be looked up but stay in `lines`, so comments survive a save. A NUL
  // inside a line would make the string functions see a shortened line, hence the check over the
  // full length.
  auto indexed = [&](const file_line &l) {
    const char *s = buf + l.off;
    return !(s[0] == ';' && s[1] == ';') && memchr(s, '\0', l.len) == nullptr &&
           memchr(s, ' ', l.len) != nullptr;
  };
  for (size_t i = 0; i < nlines; i++) {
    if (indexed(lines[i])) counts[key_bucket(buf + lines[i].off)]++;
  }
  // The old contents are overwritten, not freed, so the caller must pass an empty table.
  memset(&t, 0, sizeof(t));
  for (int b = 0; b < 256; b++) {
    if (counts[b] == 0) continue;
    t.buckets[b].lines = static_cast<char **>(malloc(counts[b] * sizeof(char *)));
    if (!t.buckets[b].lines) {
      // Handing the blocks to the table lets table_free release them together with the bucket
      // arrays allocated so far.
      t.buf = buf;
      t.size = size;
      t.lines = lines;
      table_free(t);
      return false;
    }
    t.buckets[b].cap = counts[b];
  }
  // Filling in file order means that, of two lines with the same key, table_find returns the
  // earlier one.
  for (size_t i = 0; i < nlines; i++) {
    if (!indexed(lines[i])) continue;
    char *s = buf + lines[i].off;
    bucket &b = t.buckets[key_bucket(s)];
    b.lines[b.count++] = s;
  }
  t.buf = buf;
  t.size = size;
  t.lines = lines;
  t.nlines = nlines;
  return true;
}

// Slot of the first line of the key's bucket that begins with `key_sp` (the
// key and its space), or null.
char **table_find(dict_table &t, const std::string &key_sp) {
  // key_bucket receives the key with its space here but a whole line in table_load, so it must
  // give the same bucket for both. The space in the comparison keeps "ka " from matching a line
  // that starts with "kana ".
  bucket &b = t.buckets[key_bucket(key_sp.c_str())];
  for (unsigned int i = 0; i < b.count; i++) {
    if (strncmp(b.lines[i], key_sp.c_str(), key_sp.size()) == 0) return &b.lines[i];
  }
  return nullptr;
}

// `line` must point into the file buffer. Offsets rise in file order, so a binary search finds its
// record; the flag then makes save_local leave the old text out.
void mark_replaced(dict_table &t, const char *line) {
  size_t off = static_cast<size_t>(line - t.buf);
  size_t lo = 0, hi = t.nlines;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (t.lines[mid].off < off) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < t.nlines && t.lines[lo].off == off) t.lines[lo].replaced = true;
}

// A separately allocated line with the next stamp after its NUL.
char *stamped_line(const std::string &text) {
  // Three bytes beyond the text: the NUL and the two stamp bytes.
  auto *line = static_cast<char *>(malloc(text.size() + 3));
  if (!line) return nullptr;
  memcpy(line, text.data(), text.size());
  line[text.size()] = '\0';
  uint16_t stamp = st.stamp++;
  // After 65535 the counter wraps to 0, which is reserved for file lines, so it moves on to 1.
  if (st.stamp == 0) st.stamp = 1;
  line[text.size() + 1] = static_cast<char>(stamp >> 8);
  line[text.size() + 2] = static_cast<char>(stamp & 0xFF);
  return line;
}

// ---- text conversion ----

size_t note_illegal(ef_conv *, unsigned char *, size_t, int *is_full, const ef_char *) {
  // The character adds no bytes and the conversion carries on; the flag is how to_bytes learns
  // that something was left out.
  saw_illegal = true;
  *is_full = 0;
  return 0;
}

// Characters into dictionary bytes; *whole is false when a character has no
// form in the encoding (so the bytes would name another word).
std::string to_bytes(ef_conv *conv, const ef_char *chars, size_t n, bool *whole = nullptr) {
  std::string out;
  // Without a converter the result is empty and not whole, which makes the look-ups give up before
  // they search.
  if (!conv) {
    if (whole) *whole = false;
    return out;
  }
  conv->init(conv);
  conv->illegal_char = note_illegal;
  saw_illegal = false;
  ef_parser *p = ef_str_parser_init(chars, static_cast<unsigned int>(n));
  unsigned char piece[256];
  for (;;) {
    size_t got = conv->convert(conv, piece, sizeof(piece), p);
    out.append(reinterpret_cast<char *>(piece), got);
    // Text longer than `piece` takes several rounds. Stopping when nothing was written prevents an
    // endless loop if the converter can't get further.
    if (got == 0 || p->remaining == 0) break;
  }
  if (whole) *whole = !saw_illegal && p->remaining == 0;
  return out;
}

// Dictionary bytes into at most `max` characters.
unsigned int to_chars(ef_parser *parser, const char *bytes, size_t len, ef_char *out,
                      unsigned int max) {
  // A missing parser yields no characters, and text beyond `max` is cut off, so the caller's array
  // is never overrun.
  if (!parser) return 0;
  parser->init(parser);
  parser->set_input(parser, reinterpret_cast<const unsigned char *>(bytes), len);
  unsigned int n = 0;
  ef_char ch;
  while (n < max && ef_parser_next_char(parser, &ch)) out[n++] = ch;
  return n;
}

// Bytes of one dictionary re-encoded as UTF-8, the local encoding.
std::string global_to_utf8(const char *bytes) {
  // UTF-8 dictionaries need no conversion. Otherwise the text passes through characters, at most
  // 256 of them.
  if (st.global_utf8) return bytes;
  ef_char chars[256];
  unsigned int n = to_chars(st.global_parser, bytes, strlen(bytes), chars, 256);
  return to_bytes(st.local_conv, chars, n);
}

// ---- opening the dictionaries ----

void open_local() {
  // The codecs come before the local_tried check, so a call made after the makers are set still
  // creates them even if the file was tried earlier.
  if (!st.local_parser && make_parser) st.local_parser = make_parser(kUtf8);
  if (!st.local_conv && make_conv) st.local_conv = make_conv(kUtf8);
  if (st.local_tried) return;
  st.local_tried = true;
  if (char *path = bl_get_user_rc_path(kLocalName)) {
    table_load(st.local, path);
    free(path);
  }
}

void close_server() {
  if (st.sock >= 0) {
    // In the SKK protocol "0" announces that the client is leaving. The result is ignored because
    // the socket is closed either way.
    server_send(st.sock, "0", 1, 50);
    close(st.sock);
  }
  st.sock = -1;
  st.server_completion = false;
}

// The server stopped answering properly: no global dictionary until
// dict_set_global or dict_final.
void drop_server() {
  // No farewell is sent here, as the exchange is already out of step. global_tried stays set, so
  // open_global keeps answering kNone and does not reconnect at every key.
  if (st.sock >= 0) {
    bl_warn_printf("SKK server stopped answering; the global dictionary is off.\n");
    close(st.sock);
  }
  st.sock = -1;
  st.kind = kNone;
}

int open_global() {
  // EUC-JP is the default; for a ":utf8" dictionary dict_set_global has already made UTF-8 codecs
  // and these lines leave them alone.
  if (!st.global_parser && make_parser) st.global_parser = make_parser(kEucjp);
  if (!st.global_conv && make_conv) st.global_conv = make_conv(kEucjp);
  if (st.global_tried) return st.kind;
  st.global_tried = true;
  // The spec is tried as a file first. If that fails it is read as an address, and with no spec at
  // all the server on localhost, port 1178, is used.
  if (st.global_spec && table_load(st.global, st.global_spec)) {
    return st.kind = kFile;
  }
  std::string host = "localhost";
  std::string port = "1178";
  if (st.global_spec && *st.global_spec) {
    // bl_parse_uri works on a copy so that global_spec stays intact; host and port are taken into
    // strings before the copy is freed.
    char *copy = strdup(st.global_spec);
    if (!copy) return st.kind = kNone;
    char *proto, *user, *h, *p, *path, *enc;
    if (bl_parse_uri(&proto, &user, &h, &p, &path, &enc, copy)) {
      host = h ? h : "";
      if (p && *p) port = p;
    } else {
      host.clear();
    }
    free(copy);
    if (host.empty()) return st.kind = kNone;  // neither a file nor an address
  }
  int fd = server_connect(host.c_str(), port.c_str(), connect_ms);
  if (fd < 0) return st.kind = kNone;
  st.server_completion = server_probe_completion(fd);
  if (!st.server_completion) {
    // An answer to the probe may still come (or the server has hung up on
    // it): a fresh connection keeps it from being read as the answer to the
    // next request.
    close(fd);
    fd = server_connect(host.c_str(), port.c_str(), connect_ms);
    if (fd < 0) return st.kind = kNone;
  }
  st.sock = fd;
  return st.kind = kServer;
}

// One request and its reply line; false (and the server dropped) when the
// exchange failed or timed out.
bool server_request(const std::string &request, std::string &reply) {
  // Draining comes before sending, so that leftover bytes are not taken for the answer. After a
  // timeout the connection can't be reused, since the late reply would be read as the answer to
  // the next request.
  if (!server_drain(st.sock) || !server_send(st.sock, request.data(), request.size(), reply_ms) ||
      server_read_reply(st.sock, reply, kReplyCap, reply_ms) != reply_status::complete) {
    drop_server();
    return false;
  }
  return true;
}

// ---- look-ups: heap copies of dictionary lines ----

char *lookup_local(const ef_char *reading, unsigned int len) {
  open_local();
  bool whole;
  std::string key = to_bytes(st.local_conv, reading, len, &whole);
  if (!whole || key.empty()) return nullptr;
  key += ' ';
  char **slot = table_find(st.local, key);
  // The caller gets a copy because set_add_line cuts the line up and keeps it, while the table's
  // own line must stay whole and may be freed by learn.
  return slot ? strdup(*slot) : nullptr;
}

char *lookup_global(const ef_char *reading, unsigned int len) {
  int kind = open_global();
  if (kind == kNone) return nullptr;
  bool whole;
  std::string key = to_bytes(st.global_conv, reading, len, &whole);
  // A space ends the key in a dictionary line and in a request, and a newline ends the request, so
  // a reading containing either can't be asked for.
  if (!whole || key.empty() || key.find_first_of(" \n") != std::string::npos) return nullptr;
  if (kind == kFile) {
    key += ' ';
    char **slot = table_find(st.global, key);
    return slot ? strdup(*slot) : nullptr;
  }
  std::string reply;
  if (!server_request("1" + key + " \n", reply) || reply.empty() || reply[0] != '1') {
    return nullptr;
  }
  // The reply is given the shape of a file line, so set_add_line handles both alike: for the key
  // かん the reply "1/缶/管/" becomes "かん /缶/管/".
  return strdup((key + " " + reply.substr(1)).c_str());
}

}  // namespace

// Call this before dict_set_global, which makes the codecs of a ":utf8" dictionary at once. The
// others are made on first use, and codecs that already exist are kept.
void dict_set_codec_makers(parser_maker p, conv_maker c) {
  make_parser = p;
  make_conv = c;
}

// Both times are in milliseconds and apply from the next connection or request on.
void dict_set_server_timeout(int c, int r) {
  connect_ms = c;
  reply_ms = r;
}

}  // namespace skk

using namespace skk;

// ---- candidate sets ----

struct skk_cand_set {
  // At most one local and one global line, owned by the set. The candidates point into them, so
  // the lines must live as long as the set.
  char *lines[2];
  int nlines;
  char *cands[kMaxCands];
  int count;
  // Candidates below this index are local and in UTF-8; the rest are in the global dictionary's
  // encoding. parser_for and learned_form rely on that split, so local candidates must be added
  // first.
  int local_count;
  int current;
  bool global_done;
  ef_char *reading;
  unsigned int reading_len;
};

namespace {

bool same_as_local(const skk_cand_set *s, const std::string &utf8) {
  for (int i = 0; i < s->local_count; i++) {
    if (utf8 == s->cands[i]) return true;
  }
  return false;
}

// Appends the candidates of a matched line (taking it over) to the set,
// leaving out those already there.
int set_add_line(skk_cand_set *s, char *line, bool local) {
  // The line belongs to this function from the call on: it is freed here or, once stored, by
  // free_cand_set.
  if (s->nlines == 2) {
    free(line);
    return 0;
  }
  s->lines[s->nlines++] = line;
  char *space = strchr(line, ' ');
  if (!space) return 0;
  *space = '\0';
  char *found[kMaxCands];
  int n = split_candidates(space + 1, found, kMaxCands);
  int added = 0;
  for (int i = 0; i < n && s->count < kMaxCands; i++) {
    bool dup = false;
    // A global candidate is compared byte by byte with the other global ones only, because local
    // ones may be in another encoding. Those are checked next, after conversion to UTF-8.
    for (int j = local ? 0 : s->local_count; j < s->count && !dup; j++) {
      dup = strcmp(s->cands[j], found[i]) == 0;
    }
    if (!dup && !local && s->local_count > 0) dup = same_as_local(s, global_to_utf8(found[i]));
    if (!dup) {
      s->cands[s->count++] = found[i];
      added++;
    }
  }
  if (local) s->local_count = s->count;
  return added;
}

void consult_global(skk_cand_set *s) {
  // Set before the look-up, so that a failed or empty one is not repeated for this set.
  s->global_done = true;
  if (char *line = lookup_global(s->reading, s->reading_len)) set_add_line(s, line, false);
}

void free_cand_set(skk_cand_set *s) {
  for (int i = 0; i < s->nlines; i++) free(s->lines[i]);
  free(s->reading);
  free(s);
}

ef_parser *parser_for(const skk_cand_set *s, int i) {
  return i < s->local_count ? st.local_parser : st.global_parser;
}

// `chars` must have room for SKK_DICT_MAX_RESULT characters, whatever the length of the reading.
unsigned int output_candidate(skk_cand_set *s, ef_char *chars) {
  const char *c = s->cands[s->current];
  return to_chars(parser_for(s, s->current), c, strlen(c), chars, SKK_DICT_MAX_RESULT);
}

// UTF-8 bytes of the word to learn: local candidates are UTF-8 already.
std::string learned_form(const skk_cand_set *s, int i) {
  return i < s->local_count ? std::string(s->cands[i]) : global_to_utf8(s->cands[i]);
}

// Puts `word` first among the candidates of `key` in the local dictionary.
void learn(const std::string &key, const std::string &word) {
  // A space or line end inside the key would split or shift the saved line, so such a key is not
  // learned.
  if (key.empty() || word.empty() || key.find_first_of(" \n\r") != std::string::npos ||
      !st.local_conv) {
    return;
  }
  std::string key_sp = key + ' ';
  // The closing slash belongs to the entry, so it can be cut from the old list in one piece.
  // Learning 管 for "かん /缶/管/" starts the line "かん /管/", removes "管/" from the old candidates and
  // appends "缶/", giving "かん /管/缶/".
  std::string entry = encode_word(word.data(), word.size()) + '/';
  std::string line = key_sp + '/' + entry;
  dict_table &t = st.local;
  char **slot = table_find(t, key_sp);
  if (!slot) {
    char *fresh = stamped_line(line);
    if (fresh && !bucket_push(t.buckets[key_bucket(key_sp.c_str())], fresh)) free(fresh);
    st.local_dirty = st.local_dirty || fresh;
    return;
  }
  const char *old = *slot;
  const char *rest = old + key_sp.size();
  if (*rest == '/') {
    std::string cands = rest + 1;
    // The word's own earlier place (a whole candidate, not the end of a
    // longer one) is dropped.
    for (size_t at = cands.find(entry); at != std::string::npos; at = cands.find(entry, at + 1)) {
      // The character before the match must be a slash: searching for "管/" also hits the end of
      // "血管/", which has to stay.
      if (at == 0 || cands[at - 1] == '/') {
        cands.erase(at, entry.size());
        break;
      }
    }
    line += cands;
  }
  // The word was already first, so the line keeps its stamp and no save is caused.
  if (line == old) return;
  char *fresh = stamped_line(line);
  if (!fresh) return;
  // A file line can't be freed on its own and is marked for save_local to skip; an earlier learned
  // line is simply released. The new line takes over the same slot, so the key keeps one place in
  // the bucket.
  if (in_buffer(t, old)) {
    mark_replaced(t, old);
  } else {
    free(const_cast<char *>(old));
  }
  *slot = fresh;
  st.local_dirty = true;
}

}  // namespace

extern "C" {

SKK_EXPORT void dict_set_global(const char *spec) {
  free(st.global_spec);
  st.global_spec = spec ? strdup(spec) : nullptr;
  // Everything tied to the former dictionary goes, codecs included, since the new one may use
  // another encoding. Nothing is opened yet; the first look-up does that through open_global.
  table_free(st.global);
  close_server();
  if (st.global_parser) st.global_parser->destroy(st.global_parser);
  if (st.global_conv) st.global_conv->destroy(st.global_conv);
  st.global_parser = nullptr;
  st.global_conv = nullptr;
  st.global_utf8 = false;
  st.global_tried = false;
  st.kind = kNone;
  size_t len = st.global_spec ? strlen(st.global_spec) : 0;
  // "dict:utf8" becomes "dict" with UTF-8 codecs. The length test leaves a bare ":utf8" alone, as
  // cutting it would leave no name.
  if (len > 5 && strcmp(st.global_spec + len - 5, ":utf8") == 0) {
    st.global_spec[len - 5] = '\0';
    st.global_utf8 = true;
    if (make_parser) st.global_parser = make_parser(kUtf8);
    if (make_conv) st.global_conv = make_conv(kUtf8);
  }
}

SKK_EXPORT unsigned int dict_candidate(ef_char *chars, unsigned int len, skk_cand_set **setp,
                                       int step) {
  skk_cand_set *s = *setp;
  // The first call starts a set from the reading in `chars` and ignores `step`. If nothing is
  // found, `*setp` stays null and `chars` and the length come back unchanged. Later calls ignore
  // `len` and overwrite `chars`.
  if (!s) {
    if (len == 0) return len;
    s = static_cast<skk_cand_set *>(calloc(1, sizeof(*s)));
    if (!s) return len;
    s->reading = static_cast<ef_char *>(malloc(len * sizeof(ef_char)));
    if (!s->reading) {
      free(s);
      return len;
    }
    memcpy(s->reading, chars, len * sizeof(ef_char));
    s->reading_len = len;
    if (char *line = lookup_local(chars, len)) set_add_line(s, line, true);
    // Fewer than five local candidates don't fill a page, so the global dictionary is asked at
    // once; otherwise it waits until the user steps far enough.
    if (s->count < 5) consult_global(s);
    if (s->count == 0) {
      free_cand_set(s);
      return len;
    }
    s->current = 0;
    *setp = s;
    return output_candidate(s, chars);
  }
  long i = static_cast<long>(s->current) + step;
  // The expression is the last index on the page of five that holds i: 3 gives 4, and 5 gives 9.
  // With 7 candidates, stepping to 5 fails the test because 9 is not below 7, so the global
  // dictionary is asked before a partly filled page is shown.
  if (i >= 0 && (i + 5) / 5 * 5 - 1 < s->count) {
    s->current = static_cast<int>(i);
  } else {
    if (!s->global_done) consult_global(s);
    // The position is worked out again because the count may have grown. It can't be zero, since a
    // set without candidates is never handed out.
    i = (static_cast<long>(s->current) + step) % s->count;
    // The remainder keeps the sign of the dividend: from 0 with step -1 and 7 candidates it is -1,
    // which becomes 6, the last one.
    if (i < 0) i += s->count;
    s->current = static_cast<int>(i);
  }
  return output_candidate(s, chars);
}

SKK_EXPORT void dict_candidate_get_state(skk_cand_set *s, int *current, int *count) {
  *current = s ? s->current : 0;
  *count = s ? s->count : 0;
}

SKK_EXPORT void dict_candidate_get_list(skk_cand_set *s, char *buf, size_t size, ef_conv *conv) {
  if (!buf || size == 0) return;
  buf[0] = '\0';
  if (!s || !conv) return;
  size_t pos = 0;
  // The list shows the page around the current candidate, numbered from one: index 7 gives first =
  // 5 and the numbers 6 to 10.
  int first = s->current / 5 * 5;
  for (int i = first; i < first + 5 && i < s->count && size - pos >= 4; i++) {
    int n = snprintf(buf + pos, size - pos, "%d ", i + 1);
    // On this exit `pos` still stands behind the previous entry, so the NUL written at the end
    // cuts the unfinished number off.
    if (n < 0 || static_cast<size_t>(n) >= size - pos - 1) break;
    pos += static_cast<size_t>(n);
    ef_char chars[SKK_DICT_MAX_RESULT];
    unsigned int nc =
        to_chars(parser_for(s, i), s->cands[i], strlen(s->cands[i]), chars, SKK_DICT_MAX_RESULT);
    conv->init(conv);
    // One byte is held back for the space that follows; the last such space later gives its place
    // to the NUL.
    pos += conv->convert(conv, reinterpret_cast<unsigned char *>(buf + pos), size - pos - 1,
                         ef_str_parser_init(chars, nc));
    buf[pos++] = ' ';
  }
  if (pos > 0) pos--;  // the last space ends the text
  buf[pos] = '\0';
}

SKK_EXPORT void dict_candidate_finish(skk_cand_set **setp) {
  if (*setp) free_cand_set(*setp);
  *setp = nullptr;
}

// Cancels the conversion: the reading saved at the first call is put back into `chars`, which must
// have room for it, and the set is freed.
SKK_EXPORT unsigned int dict_candidate_reset_and_finish(ef_char *chars, skk_cand_set **setp) {
  skk_cand_set *s = *setp;
  if (!s) return 0;
  unsigned int len = s->reading_len;
  memcpy(chars, s->reading, len * sizeof(ef_char));
  dict_candidate_finish(setp);
  return len;
}

SKK_EXPORT void dict_candidate_add_to_local(skk_cand_set *s) {
  if (!s || s->count == 0) return;
  // Learning needs the local converter and the loaded table, or an existing line for this key
  // would be missed.
  open_local();
  learn(to_bytes(st.local_conv, s->reading, s->reading_len), learned_form(s, s->current));
}

SKK_EXPORT void dict_add_new_word_to_local(const ef_char *reading, unsigned int reading_len,
                                           const ef_char *word, unsigned int word_len) {
  open_local();
  learn(to_bytes(st.local_conv, reading, reading_len), to_bytes(st.local_conv, word, word_len));
}

}  // extern "C"

// ---- completion ----

namespace {

// The key is an owned copy in the encoding of its dictionary. A zero stamp means that it came from
// a file or a server.
struct completion_entry {
  char *key;
  uint16_t stamp;
};

}  // namespace

struct skk_completion_set {
  // Local entries come first, up to local_count, and the global ones follow. output_completion
  // reorders the local part as the user steps through it.
  completion_entry entries[kMaxCompletions];
  int count;
  int local_count;
  int current;
  bool global_done;
  ef_char *reading;
  unsigned int reading_len;
};

namespace {

bool completion_add(skk_completion_set *s, const char *key, size_t len, uint16_t stamp) {
  if (s->count == kMaxCompletions) return false;
  char *copy = strndup(key, len);
  if (!copy) return false;
  s->entries[s->count++] = {copy, stamp};
  return true;
}

// Keys of the table's lines that begin with `prefix`, bucket by bucket.
void completion_scan(skk_completion_set *s, dict_table &t, const std::string &prefix) {
  // A prefix doesn't tell the bucket of the full key, so all 256 are searched until the set is
  // full.
  for (bucket &b : t.buckets) {
    for (unsigned int i = 0; i < b.count && s->count < kMaxCompletions; i++) {
      const char *line = b.lines[i];
      if (strncmp(line, prefix.c_str(), prefix.size()) != 0) continue;
      const char *space = strchr(line, ' ');
      completion_add(s, line, space ? static_cast<size_t>(space - line) : strlen(line),
                     stamp_of(t, line));
    }
  }
}

void completion_drop(skk_completion_set *s, int i) {
  free(s->entries[i].key);
  // The entries behind move up by one, which keeps their order.
  memmove(&s->entries[i], &s->entries[i + 1], (s->count - i - 1) * sizeof(completion_entry));
  s->count--;
}

void consult_global_completion(skk_completion_set *s) {
  s->global_done = true;
  int kind = open_global();
  if (kind == kNone) return;
  bool whole;
  std::string prefix = to_bytes(st.global_conv, s->reading, s->reading_len, &whole);
  if (!whole || prefix.empty() || prefix.find_first_of(" \n") != std::string::npos) return;
  int first = s->count;
  if (kind == kFile) {
    completion_scan(s, st.global, prefix);
  } else if (st.server_completion) {
    std::string reply;
    // Request "4" asks for the readings that begin with the prefix. An answer not starting with
    // "1" adds nothing.
    if (!server_request("4" + prefix + " \n", reply) || reply.size() < 2 || reply[0] != '1') {
      return;
    }
    size_t at = 2;  // after "1/"
    for (size_t slash; (slash = reply.find('/', at)) != std::string::npos; at = slash + 1) {
      // From "1/かん/かんじ/" this takes かん and かんじ. Empty pieces are passed over, and so is a tail
      // without a closing slash.
      if (slash > at) completion_add(s, reply.data() + at, slash - at, 0);
    }
  }
  // A reading already offered from the local dictionary is not repeated.
  for (int i = first; i < s->count;) {
    // Local keys are UTF-8, so the global key is converted before comparing. After a drop the
    // index stays, because the next entry has moved into its place.
    std::string key = global_to_utf8(s->entries[i].key);
    bool dup = false;
    for (int j = 0; j < s->local_count && !dup; j++) dup = key == s->entries[j].key;
    if (dup) {
      completion_drop(s, i);
    } else {
      i++;
    }
  }
}

void free_completion_set(skk_completion_set *s) {
  for (int i = 0; i < s->count; i++) free(s->entries[i].key);
  free(s->reading);
  free(s);
}

unsigned int output_completion(skk_completion_set *s, ef_char *chars) {
  // One step of a selection sort brings the newest remaining local entry to the current place.
  // Stamps 0, 4, 9 become 9, 0, 4 at index 0 and 9, 4, 0 at index 1. File entries, all with stamp
  // 0, are not swapped among themselves.
  uint16_t best = 0;
  for (int i = s->current; i < s->local_count; i++) {
    if (s->entries[i].stamp > best) {
      best = s->entries[i].stamp;
      completion_entry e = s->entries[i];
      s->entries[i] = s->entries[s->current];
      s->entries[s->current] = e;
    }
  }
  const char *key = s->entries[s->current].key;
  ef_parser *p = s->current < s->local_count ? st.local_parser : st.global_parser;
  return to_chars(p, key, strlen(key), chars, SKK_DICT_MAX_RESULT);
}

}  // namespace

extern "C" {

SKK_EXPORT unsigned int dict_completion(ef_char *chars, unsigned int len, skk_completion_set **setp,
                                        int step) {
  skk_completion_set *s = *setp;
  if (!s) {
    if (len == 0) return len;
    s = static_cast<skk_completion_set *>(calloc(1, sizeof(*s)));
    if (!s) return len;
    s->reading = static_cast<ef_char *>(malloc(len * sizeof(ef_char)));
    if (!s->reading) {
      free(s);
      return len;
    }
    memcpy(s->reading, chars, len * sizeof(ef_char));
    s->reading_len = len;
    open_local();
    bool whole;
    std::string prefix = to_bytes(st.local_conv, chars, len, &whole);
    if (whole && !prefix.empty()) completion_scan(s, st.local, prefix);
    s->local_count = s->count;
    // With local matches at hand the global dictionary is left alone until the user steps past
    // either end of the list.
    if (s->count == 0) consult_global_completion(s);
    if (s->count == 0) {
      free_completion_set(s);
      return len;
    }
    s->current = 0;
    *setp = s;
    return output_completion(s, chars);
  }
  long i = static_cast<long>(s->current) + step;
  if (i >= 0 && i < s->count) {
    s->current = static_cast<int>(i);
  } else {
    // From index 2 of 3 with step 1, two new global entries make the count 5 and the position 3;
    // if none are added, 3 % 3 returns to the start.
    if (!s->global_done) consult_global_completion(s);
    i = (static_cast<long>(s->current) + step) % s->count;
    if (i < 0) i += s->count;
    s->current = static_cast<int>(i);
  }
  return output_completion(s, chars);
}

SKK_EXPORT void dict_completion_finish(skk_completion_set **setp) {
  if (*setp) free_completion_set(*setp);
  *setp = nullptr;
}

SKK_EXPORT unsigned int dict_completion_reset_and_finish(ef_char *chars,
                                                         skk_completion_set **setp) {
  skk_completion_set *s = *setp;
  if (!s) return 0;
  unsigned int len = s->reading_len;
  memcpy(chars, s->reading, len * sizeof(ef_char));
  dict_completion_finish(setp);
  return len;
}

}  // extern "C"

// ---- saving ----

namespace {

bool write_all(FILE *to, const char *data, size_t len) { return fwrite(data, 1, len, to) == len; }

// Creates the directory of `path` (mode 0700) when it is missing.
void make_parent_dir(const char *path) {
  // One directory level is created. The result isn't checked here, as a failure shows when the
  // replacement file can't be opened.
  const char *slash = strrchr(path, '/');
  if (!slash || slash == path) return;
  std::string dir(path, static_cast<size_t>(slash - path));
  struct stat sb;
  if (stat(dir.c_str(), &sb) != 0) mkdir(dir.c_str(), 0700);
}

// Replaces the local dictionary file whole: the lines read from it in file
// order (except those a learned line replaced), then the learned lines. The
// file on disk is at every moment the old one or the new one.
bool save_local(const char *path) {
  dict_table &t = st.local;
  make_parent_dir(path);
  std::string earlier;
  size_t earlier_len = 0;
  char *appended_to = nullptr;
  if (!t.buf) {
    // Nothing was loaded; a file that appeared since keeps its text.
    struct stat sb;
    if (stat(path, &sb) == 0) {
      appended_to = read_file(path, &earlier_len);
      // A file that has text but can't be read stops the save, since replacing it would lose that
      // text. An empty one also gives null from read_file, but may be replaced.
      if (!appended_to && sb.st_size > 0) {
        bl_error_printf("Couldn't read %s; learned words are not saved.\n", path);
        return false;
      }
    }
  }
  struct stat like;
  memset(&like, 0, sizeof(like));
  like.st_mode = S_IFREG | 0600;
  like.st_uid = geteuid();
  like.st_gid = getegid();
  char *tmp = nullptr;
  FILE *to = ombu::replacement_open(path, &like, &tmp);
  if (!to) {
    free(appended_to);
    bl_error_printf("Couldn't write %s.\n", path);
    return false;
  }
  bool ok = true;
  if (appended_to) {
    ok = write_all(to, appended_to, earlier_len);
    // Without this the first learned line would run on from the unfinished last line of the old
    // text.
    if (ok && earlier_len > 0 && appended_to[earlier_len - 1] != '\n') ok = write_all(to, "\n", 1);
    free(appended_to);
  }
  for (size_t i = 0; ok && i < t.nlines; i++) {
    const file_line &l = t.lines[i];
    // Writing by length keeps lines with a NUL byte whole. Empty lines are dropped, and CR LF ends
    // come out as LF.
    if (l.replaced || l.len == 0) continue;
    ok = write_all(to, t.buf + l.off, l.len) && write_all(to, "\n", 1);
  }
  for (bucket &b : t.buckets) {
    for (unsigned int i = 0; ok && i < b.count; i++) {
      // File lines were written above, so only learned ones remain. They go out in bucket order,
      // and strlen stops before the stamp, so the order of learning is not kept in the file.
      if (in_buffer(t, b.lines[i])) continue;
      ok = write_all(to, b.lines[i], strlen(b.lines[i])) && write_all(to, "\n", 1);
    }
  }
  // Called after a failed write as well, with `ok` telling it so, because `to` and `tmp` are given
  // up here and nowhere else.
  if (!ombu::replacement_commit(to, tmp, path, ok)) {
    bl_error_printf("Couldn't write %s; the old file is kept.\n", path);
    return false;
  }
  return true;
}

}  // namespace

extern "C" SKK_EXPORT void dict_final(void) {
  // Saving has to come before table_free, since save_local writes straight from the table's buffer
  // and buckets.
  if (st.local_dirty) {
    if (char *path = bl_get_user_rc_path(kLocalName)) {
      save_local(path);
      free(path);
    }
  }
  table_free(st.local);
  if (st.local_parser) st.local_parser->destroy(st.local_parser);
  if (st.local_conv) st.local_conv->destroy(st.local_conv);
  table_free(st.global);
  close_server();
  if (st.global_parser) st.global_parser->destroy(st.global_parser);
  if (st.global_conv) st.global_conv->destroy(st.global_conv);
  free(st.global_spec);
  // Everything owned has been released by now. The fresh state brings back sock = -1, stamp = 1
  // and the cleared tried flags, so the next use opens the dictionaries anew.
  st = module_state{};
}
