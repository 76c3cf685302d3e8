// The conversion buffer: clause bookkeeping over the Wnn client library's
// buffer object.
//
// The Wnn buffer mirrors our clauses by index: every converted clause i has
// Wnn clause i with the same reading and the choice shown. Unconverted
// clauses may have a stale Wnn counterpart or none; before the server is
// asked about a range, the unconverted clauses in front of it are sent again
// (jl_tan_conv), so indexes line up.
#include "jc_conv.h"

#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <wnn/jllib.h>

#include <ombu/bl_debug.h>

static_assert(sizeof(jc_wchar) == sizeof(w_char));

int jcErrno = JC_ERR_NONE;  // declared extern "C" in jc_conv.h

namespace quillon_wnn {
namespace {

constexpr int kDefaultClauses = 20;
constexpr int kDefaultCapacity = 100;
constexpr int kCandidateUnits = 512;  // candidates are cut at 511 units

int fail(int code) {
  jcErrno = code;
  return -1;
}

using Handler = int (*)();
Handler as_handler(jc_handler h) {
  return reinterpret_cast<Handler>(reinterpret_cast<void (*)()>(h));
}

int reading_len(const jc_conv_buf *b, int i) {
  return b->clauses[i + 1].reading - b->clauses[i].reading;
}
bool converted(const jc_conv_buf *b, int i) {
  return i >= 0 && i < b->n && b->clauses[i].state != 0;
}

// Context flags for a range [s, e): whether the neighbours are converted.
int use_flags(const jc_conv_buf *b, int s, int e) {
  int f = WNN_NO_USE;
  if (converted(b, s - 1)) f |= WNN_USE_MAE;
  if (converted(b, e)) f |= WNN_USE_ATO;
  return f;
}

// For conversions that run to the end: only the clause before counts.
int use_before(const jc_conv_buf *b, int s) {
  return converted(b, s - 1) ? WNN_USE_MAE : WNN_NO_USE;
}

// An unconverted clause is a large clause of its own, and so the converted
// clause after it starts one, whatever the server says.
void fix_tops(jc_conv_buf *b) {
  for (int i = 0; i < b->n; i++)
    if (i == 0 || b->clauses[i].state == 0 || b->clauses[i - 1].state == 0) b->clauses[i].top = 1;
  b->clauses[b->n].top = 1;
}

// Runs f with reading[from, to) terminated in place (the buffer has one
// unit more than its capacity, so reading[to] always exists).
template <typename F>
int with_reading(jc_conv_buf *b, int from, int to, F f) {
  w_char saved = b->reading[to];
  b->reading[to] = 0;
  int r = f(reinterpret_cast<w_char *>(b->reading + from));
  b->reading[to] = saved;
  return r;
}

void compute_large_clause(jc_conv_buf *b) {
  if (b->cur >= b->n) {
    b->cur = b->n;
    b->lc_start = b->n;
    b->lc_end = b->n + 1;
    return;
  }
  int s = b->cur;
  while (s > 0 && !b->clauses[s].top) s--;
  int e = b->cur + 1;
  while (e < b->n && !b->clauses[e].top) e++;
  b->lc_start = s;
  b->lc_end = e;
}

void drop_candidates(jc_conv_buf *b) { b->cand_start = b->cand_end = -1; }

// Drops the fetched candidates when an edit at clause c reaches them.
void drop_candidates_from(jc_conv_buf *b, int c) {
  if (b->cand_start >= 0 && b->cand_end > c) drop_candidates(b);
}

// Makes both text buffers hold at least `need` units.
bool reserve_units(jc_conv_buf *b, int need) {
  if (need <= b->capacity) return true;
  int cap = b->capacity * 2;
  if (cap < need) cap = need;
  auto *r = static_cast<jc_wchar *>(realloc(b->reading, (cap + 1) * sizeof(jc_wchar)));
  if (!r) return false;
  b->reading = r;
  auto *d = static_cast<jc_wchar *>(realloc(b->display, (cap + 1) * sizeof(jc_wchar)));
  if (!d) return false;
  b->display = d;
  b->capacity = cap;
  return true;
}

// Makes room for `extra` more units in both text buffers.
bool reserve_text(jc_conv_buf *b, int extra) {
  return reserve_units(b,
                       (b->reading_end > b->display_end ? b->reading_end : b->display_end) + extra);
}

bool reserve_clauses(jc_conv_buf *b, int count) {
  if (count <= b->clause_capacity) return true;
  int cap = b->clause_capacity * 2;
  if (cap < count) cap = count;
  auto *c = static_cast<jc_clause *>(realloc(b->clauses, (cap + 1) * sizeof(jc_clause)));
  if (!c) return false;
  b->clauses = c;
  b->clause_capacity = cap;
  return true;
}

// Sends every unconverted clause before `end` to the Wnn buffer.
int sync_before(jc_conv_buf *b, int end) {
  for (int i = 0; i < end && i < b->n; i++) {
    if (b->clauses[i].state != 0) continue;
    int use = use_flags(b, i, i + 1);
    int r = with_reading(b, b->clauses[i].reading, b->clauses[i + 1].reading,
                         [&](w_char *y) { return jl_tan_conv(b->wnn, y, i, i + 1, use, WNN_SHO); });
    if (r < 0) return fail(JC_ERR_WNN);
  }
  return 0;
}

// Replaces our clauses [s, e) by the Wnn buffer's clauses [s, e2), which
// cover the same reading, all converted; the display text is respliced and
// later positions move.
int take_from_wnn(jc_conv_buf *b, int s, int e, int e2) {
  int rstart = b->clauses[s].reading;
  int rlen = b->clauses[e].reading - rstart;
  if (e2 <= s || jl_yomi_len(b->wnn, s, e2) != rlen) return fail(JC_ERR_WNN);
  int klen = jl_kanji_len(b->wnn, s, e2);
  if (klen < 0) return fail(JC_ERR_WNN);
  int old_len = b->clauses[e].display - b->clauses[s].display;
  int delta = klen - old_len;
  // The text is fetched into scratch first: wnn_get_area terminates what it
  // writes, which would clobber the display text after the range.
  auto *text = static_cast<w_char *>(malloc((klen + 1) * sizeof(w_char)));
  if (!text) return fail(JC_ERR_NOMEM);
  if (wnn_get_area(b->wnn, s, e2, text, WNN_KANJI) < 0) {
    free(text);
    return fail(JC_ERR_WNN);
  }
  if (!reserve_text(b, delta > 0 ? delta + 1 : 1) || !reserve_clauses(b, b->n + (e2 - e))) {
    free(text);
    return fail(JC_ERR_NOMEM);
  }
  int dstart = b->clauses[s].display;
  memmove(b->display + dstart + klen, b->display + dstart + old_len,
          (b->display_end - dstart - old_len) * sizeof(jc_wchar));
  memcpy(b->display + dstart, text, klen * sizeof(jc_wchar));
  free(text);
  b->display_end += delta;
  memmove(b->clauses + e2, b->clauses + e, (b->n - e + 1) * sizeof(jc_clause));
  b->n += e2 - e;
  for (int i = e2; i <= b->n; i++) b->clauses[i].display += delta;
  int rpos = rstart, dpos = dstart;
  for (int i = s; i < e2; i++) {
    b->clauses[i] = {rpos, dpos, 1, jl_dai_top(b->wnn, i) ? 1 : 0};
    rpos += jl_yomi_len(b->wnn, i, i + 1);
    dpos += jl_kanji_len(b->wnn, i, i + 1);
  }
  fix_tops(b);
  return 0;
}

// Forgets every clause locally: one unconverted clause holding the whole
// reading (or none), nothing in the Wnn buffer.
void cancel_local(jc_conv_buf *b) {
  memcpy(b->display, b->reading, b->reading_end * sizeof(jc_wchar));
  b->display_end = b->reading_end;
  b->n = b->reading_end > 0 ? 1 : 0;
  b->clauses[0] = {0, 0, 0, 1};
  if (b->n) b->clauses[1] = {b->reading_end, b->display_end, 0, 1};
  b->cur = 0;
  compute_large_clause(b);
  drop_candidates(b);
  jl_kill(b->wnn, 0, -1);
}

// Turns the current large clause back into one unconverted clause showing
// its reading; the Wnn buffer re-reads it so later clauses keep their index.
int unconvert_large_clause(jc_conv_buf *b) {
  int s = b->lc_start, e = b->lc_end;
  if (s >= b->n) return 0;
  if (e > b->n) e = b->n;
  bool any = false;
  for (int i = s; i < e; i++) any = any || b->clauses[i].state != 0;
  if (!any && e == s + 1) return 0;
  int rlen = b->clauses[e].reading - b->clauses[s].reading;
  int dlen = b->clauses[e].display - b->clauses[s].display;
  int delta = rlen - dlen;
  if (!reserve_text(b, delta > 0 ? delta : 0)) return fail(JC_ERR_NOMEM);
  drop_candidates_from(b, s);
  int dstart = b->clauses[s].display;
  memmove(b->display + dstart + rlen, b->display + dstart + dlen,
          (b->display_end - dstart - dlen) * sizeof(jc_wchar));
  memcpy(b->display + dstart, b->reading + b->clauses[s].reading, rlen * sizeof(jc_wchar));
  b->display_end += delta;
  memmove(b->clauses + s + 1, b->clauses + e, (b->n - e + 1) * sizeof(jc_clause));
  b->n -= e - s - 1;
  b->clauses[s].state = 0;
  b->clauses[s].top = 1;
  for (int i = s + 1; i <= b->n; i++) b->clauses[i].display += delta;
  b->cur = s;
  compute_large_clause(b);
  int wnn_count = jl_bun_suu(b->wnn);
  if (s < wnn_count) {
    int use = use_flags(b, s, s + 1);
    int r = with_reading(b, b->clauses[s].reading, b->clauses[s + 1].reading, [&](w_char *y) {
      return jl_tan_conv(b->wnn, y, s, e < wnn_count ? e : wnn_count, use, WNN_SHO);
    });
    // Without the re-read the later clauses would lose their counterparts:
    // fall back to the plain reading rather than keep a table that lies.
    if (r < 0) {
      int dot = b->dot;
      cancel_local(b);
      b->dot = dot;
    }
  }
  return 0;
}

// Removes the character at reading position p of unconverted clause c.
void remove_char(jc_conv_buf *b, int c, int p) {
  int dp = b->clauses[c].display + (p - b->clauses[c].reading);
  memmove(b->reading + p, b->reading + p + 1, (b->reading_end - p - 1) * sizeof(jc_wchar));
  memmove(b->display + dp, b->display + dp + 1, (b->display_end - dp - 1) * sizeof(jc_wchar));
  b->reading_end--;
  b->display_end--;
  for (int i = c + 1; i <= b->n; i++) {
    b->clauses[i].reading--;
    b->clauses[i].display--;
  }
  drop_candidates_from(b, c);
  if (b->dot > p) b->dot--;
  if (reading_len(b, c) > 0) return;
  // An empty clause goes, in the Wnn buffer too.
  if (c < jl_bun_suu(b->wnn)) jl_kill(b->wnn, c, c + 1);
  memmove(b->clauses + c, b->clauses + c + 1, (b->n - c) * sizeof(jc_clause));
  b->n--;
  b->cur = c;
  compute_large_clause(b);
  b->dot = b->clauses[b->lc_start].reading;
}

// Candidates of the current clause (small) or large clause, fetched once per
// kind and range.
int fetch_candidates(jc_conv_buf *b, int small) {
  if (b->cur >= b->n || b->clauses[b->cur].state == 0) return fail(JC_ERR_NOT_CONVERTED);
  int s = small ? b->cur : b->lc_start;
  int e = small ? b->cur + 1 : b->lc_end;
  int kind = small ? 0 : 1;
  if (b->cand_start == s && b->cand_end == e && b->cand_kind == kind) return 0;
  drop_candidates(b);
  if (sync_before(b, s) < 0) return -1;
  int use = use_flags(b, s, e);
  int r =
      small ? jl_zenkouho(b->wnn, s, use, WNN_UNIQ) : jl_zenkouho_dai(b->wnn, s, e, use, WNN_UNIQ);
  if (r < 0) return fail(JC_ERR_WNN);
  b->cand_kind = kind;
  b->cand_start = s;
  b->cand_end = e;
  return 0;
}

// Upper bound of the length of any fetched candidate: the kanji and reading
// lengths of every clause candidate the library's buffer records (a
// large-clause candidate is a run of them).
int candidate_bound(const struct wnn_buf *w) {
  int n = 0;
  for (int i = 0; i < w->zenkouho_suu; i++) n += w->zenkouho[i]->kanjilen + w->zenkouho[i]->yomilen;
  return n;
}

}  // namespace

void copy_candidate(const jc_wchar *text, jc_wchar *dst, int size) {
  int units = size / 2;
  if (units <= 0) return;
  int i = 0;
  for (; i < units - 1 && i < kCandidateUnits - 1 && text[i]; i++) dst[i] = text[i];
  for (; i < units; i++) dst[i] = 0;
}

}  // namespace quillon_wnn

using namespace quillon_wnn;

extern "C" {

struct wnn_buf *jcOpen(const char *server, const char *environment, int override, const char *envrc,
                       jc_handler message, jc_handler confirm, int timeout) {
  return jcOpen2(server, environment, override, envrc, envrc, message, confirm, timeout);
}

struct wnn_buf *jcOpen2(const char *server, const char *environment, int override,
                        const char *envrc4, const char *envrc6, jc_handler message,
                        jc_handler confirm, int timeout) {
  if (!server || !*server) server = getenv("JSERVER");
  char login[64] = "";
  if (!environment || !*environment) {
    const struct passwd *pw = getpwuid(getuid());
    const char *name = pw && pw->pw_name ? pw->pw_name : getlogin();
    snprintf(login, sizeof login, "%s", name ? name : "");
    environment = login;
  }
  struct wnn_buf *w = jl_open_lang(const_cast<char *>(environment), const_cast<char *>(server),
                                   const_cast<char *>("ja_JP"), nullptr, as_handler(confirm),
                                   as_handler(message), timeout);
  // The library hands back a buffer without an environment when it could
  // not connect; every later call on it would dereference that.
  if (w && !jl_env_get(w)) {
    jl_close(w);
    w = nullptr;
  }
  if (!w) {
    jcErrno = JC_ERR_WNN;
    return nullptr;
  }
  if (!jl_isconnect(w) || (!envrc4 && !envrc6)) return w;

  int serv = 0, libv = 0;
  int version = js_version(jl_env_get(w)->js_id, &serv, &libv);
  bool v4 = version < 0x4F00;
  const char *file = v4 ? envrc4 : envrc6;
  char grammar[1024] = "";
  if ((jl_fuzokugo_get_e(jl_env_get(w), grammar) >= 0 && !override) || !file) return w;

  char path[4096];
  if (!*file) {
    const char *by_version = getenv(v4 ? "WNNENVRC4" : "WNNENVRC6");
    const char *plain = getenv("WNNENVRC");
    if (by_version && access(by_version, R_OK) == 0) {
      file = by_version;
    } else if (plain && access(plain, R_OK) == 0) {
      file = plain;
    } else if (v4) {
      snprintf(path, sizeof path, "%s/ja_JP/wnnenvrc", QUILLON_WNN_DIR);
      if (access(path, R_OK) != 0) snprintf(path, sizeof path, "%s/wnnenvrc", QUILLON_WNN_DIR);
      file = path;
    } else {
      file = "wnnenvrc";
    }
    bl_msg_printf("%s\n", file);
  }
  // On LP64 the library formats its notices after creating (or declining to
  // create) a server file from pointers cut to 32 bits and crashes in
  // sprintf. With no notice handler it skips that message; the questions
  // still reach the user through the confirm handler.
  jc_handler notices = sizeof(void *) > sizeof(int) ? nullptr : message;
  jl_set_env_wnnrc(jl_env_get(w), const_cast<char *>(file), as_handler(confirm),
                   as_handler(notices));
  return w;
}

void jcClose(struct wnn_buf *wnn) {
  if (wnn) jl_close(wnn);
}

int jcIsConnect(jc_conv_buf *buf) {
  return buf && buf->wnn && jl_env_get(buf->wnn) && jl_isconnect(buf->wnn) ? 1 : 0;
}

jc_conv_buf *jcCreateBuffer(struct wnn_buf *wnn, int clause_capacity, int capacity) {
  if (clause_capacity <= 0) clause_capacity = kDefaultClauses;
  if (capacity <= 0) capacity = kDefaultCapacity;
  auto *b = static_cast<jc_conv_buf *>(calloc(1, sizeof(jc_conv_buf)));
  if (b) {
    b->reading = static_cast<jc_wchar *>(malloc((capacity + 1) * sizeof(jc_wchar)));
    b->display = static_cast<jc_wchar *>(malloc((capacity + 1) * sizeof(jc_wchar)));
    b->clauses = static_cast<jc_clause *>(malloc((clause_capacity + 1) * sizeof(jc_clause)));
  }
  if (!b || !b->reading || !b->display || !b->clauses) {
    if (b) {
      free(b->reading);
      free(b->display);
      free(b->clauses);
      free(b);
    }
    jcErrno = JC_ERR_NOMEM;
    return nullptr;
  }
  b->wnn = wnn;
  b->capacity = capacity;
  b->clause_capacity = clause_capacity;
  jcClear(b);
  return b;
}

int jcDestroyBuffer(jc_conv_buf *buf, int save) {
  if (!buf) return 0;
  if (save && (!jl_env_get(buf->wnn) || jl_dic_save_all_e(jl_env_get(buf->wnn)) < 0))
    return fail(JC_ERR_WNN);
  free(buf->reading);
  free(buf->display);
  free(buf->clauses);
  free(buf);
  return 0;
}

int jcClear(jc_conv_buf *buf) {
  buf->n = 0;
  buf->cur = 0;
  buf->lc_start = 0;
  buf->lc_end = 1;
  buf->reading_end = buf->display_end = 0;
  buf->clauses[0] = {0, 0, 0, 1};
  buf->dot = 0;
  buf->fixed = 0;
  drop_candidates(buf);
  jcErrno = JC_ERR_NONE;
  jl_kill(buf->wnn, 0, -1);
  return 0;
}

int jcInsertChar(jc_conv_buf *buf, int c) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  if (buf->lc_start >= buf->n) {
    if (!reserve_clauses(buf, buf->n + 1)) return fail(JC_ERR_NOMEM);
    buf->clauses[buf->n + 1] = buf->clauses[buf->n];
    buf->clauses[buf->n] = {buf->reading_end, buf->display_end, 0, 1};
    buf->n++;
    buf->cur = buf->n - 1;
    compute_large_clause(buf);
    buf->dot = buf->reading_end;
  } else if (buf->clauses[buf->cur].state != 0) {
    int start = buf->clauses[buf->lc_start].reading;
    if (unconvert_large_clause(buf) < 0) return -1;
    buf->dot = start;
  }
  if (!reserve_text(buf, 1)) return fail(JC_ERR_NOMEM);
  int k = buf->cur;
  int p = buf->dot;
  int dp = buf->clauses[k].display + (p - buf->clauses[k].reading);
  memmove(buf->reading + p + 1, buf->reading + p, (buf->reading_end - p) * sizeof(jc_wchar));
  memmove(buf->display + dp + 1, buf->display + dp, (buf->display_end - dp) * sizeof(jc_wchar));
  buf->reading[p] = static_cast<jc_wchar>(c);
  buf->display[dp] = static_cast<jc_wchar>(c);
  buf->reading_end++;
  buf->display_end++;
  for (int i = k + 1; i <= buf->n; i++) {
    buf->clauses[i].reading++;
    buf->clauses[i].display++;
  }
  drop_candidates_from(buf, k);
  buf->dot++;
  return 0;
}

int jcDeleteChar(jc_conv_buf *buf, int before) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  if (buf->n == 0) return fail(JC_ERR_NOTHING_TO_DELETE);
  if (before) {
    bool at_start = buf->cur >= buf->n || buf->dot == buf->clauses[buf->cur].reading;
    if (at_start) {
      if (buf->cur == 0) return fail(JC_ERR_NOTHING_TO_DELETE);
      // The dot is the end of the previous clause, whatever its shape becomes.
      int end = buf->dot;
      buf->cur--;
      compute_large_clause(buf);
      if (buf->clauses[buf->cur].state != 0 && unconvert_large_clause(buf) < 0) return -1;
      buf->dot = end;
    }
    remove_char(buf, buf->cur, buf->dot - 1);
    return 0;
  }
  if (buf->cur >= buf->n || buf->dot >= buf->reading_end) return fail(JC_ERR_NOTHING_TO_DELETE);
  int at = buf->dot;
  if (buf->clauses[buf->cur].state != 0) {
    if (unconvert_large_clause(buf) < 0) return -1;
  } else if (buf->dot == buf->clauses[buf->cur + 1].reading) {
    // At the end of a clause: the character after the dot is the next one's.
    buf->cur++;
    compute_large_clause(buf);
    if (buf->clauses[buf->cur].state != 0 && unconvert_large_clause(buf) < 0) return -1;
  }
  buf->dot = at;
  remove_char(buf, buf->cur, buf->dot);
  return 0;
}

int jcConvert(jc_conv_buf *buf, int small, int single, int jump) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  if (buf->cur >= buf->n) return fail(JC_ERR_NOTHING_TO_CONVERT);
  int s = small ? buf->cur : buf->lc_start;
  if (sync_before(buf, s) < 0) return -1;
  drop_candidates_from(buf, s);
  int r;
  if (!single) {
    int use = use_before(buf, s);
    r = with_reading(buf, buf->clauses[s].reading, buf->reading_end,
                     [&](w_char *y) { return jl_ren_conv(buf->wnn, y, s, -1, use); });
  } else {
    int e = small ? s + 1 : buf->lc_end;
    if (e > buf->n) e = buf->n;
    int use = use_before(buf, s);
    r = with_reading(buf, buf->clauses[s].reading, buf->clauses[e].reading, [&](w_char *y) {
      return jl_tan_conv(buf->wnn, y, s, -1, use, small ? WNN_SHO : WNN_DAI);
    });
    if (r >= 0 && e < buf->n) {
      int next = jl_bun_suu(buf->wnn);
      r = with_reading(buf, buf->clauses[e].reading, buf->reading_end,
                       [&](w_char *y) { return jl_ren_conv(buf->wnn, y, next, -1, WNN_USE_MAE); });
    }
  }
  if (r < 0) return fail(JC_ERR_WNN);
  if (take_from_wnn(buf, s, buf->n, jl_bun_suu(buf->wnn)) < 0) return -1;
  if (jump) {
    buf->cur = buf->n;
    compute_large_clause(buf);
    buf->dot = buf->reading_end;
  } else {
    buf->cur = s;
    compute_large_clause(buf);
    buf->dot = buf->clauses[buf->lc_start].reading;
  }
  return 0;
}

int jcCancel(jc_conv_buf *buf) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  if (buf->n == 0) return 0;
  int dot = buf->dot;
  cancel_local(buf);
  buf->dot = dot;
  return 0;
}

int jcBottom(jc_conv_buf *buf) {
  if (buf->n == 0 || buf->clauses[buf->n - 1].state != 0) {
    buf->cur = buf->lc_start = buf->n;
    buf->lc_end = buf->n + 1;
  } else {
    buf->cur = buf->lc_start = buf->n - 1;
    buf->lc_end = buf->n;
  }
  buf->dot = buf->reading_end;
  return 0;
}

int jcMove(jc_conv_buf *buf, int small, int forward) {
  bool in_reading = buf->cur >= buf->n || buf->clauses[buf->cur].state == 0;
  if (in_reading && buf->cur < buf->n) {
    if (forward && buf->dot < buf->clauses[buf->cur + 1].reading) {
      buf->dot++;
      return 0;
    }
    if (!forward && buf->dot > buf->clauses[buf->cur].reading) {
      buf->dot--;
      return 0;
    }
  }
  int target;
  if (forward) {
    target = small ? buf->cur + 1 : buf->lc_end;
    if (target >= buf->n) return fail(JC_ERR_CANNOT_MOVE);
  } else {
    int from = small ? buf->cur : buf->lc_start;
    if (from == 0) return fail(JC_ERR_CANNOT_MOVE);
    target = from - 1;
  }
  buf->cur = target;
  compute_large_clause(buf);
  if (!small) buf->cur = buf->lc_start;
  buf->dot = buf->clauses[buf->cur].reading;
  return 0;
}

static int resize(jc_conv_buf *buf, int small, int convert, int step) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  int s = small ? buf->cur : buf->lc_start;
  int e = small ? buf->cur + 1 : buf->lc_end;
  if (s >= buf->n) return fail(step > 0 ? JC_ERR_CANNOT_EXPAND : JC_ERR_CANNOT_SHRINK);
  if (e > buf->n) e = buf->n;
  int len = buf->clauses[e].reading - buf->clauses[s].reading;
  if (step > 0 && e >= buf->n) return fail(JC_ERR_CANNOT_EXPAND);
  if (step < 0 && len <= 1) return fail(JC_ERR_CANNOT_SHRINK);
  len += step;
  drop_candidates_from(buf, s);
  if (convert) {
    // The Wnn buffer must hold the whole reading from s on.
    if (sync_before(buf, buf->n) < 0) return -1;
    if (jl_nobi_conv(buf->wnn, s, len, -1, use_before(buf, s), small ? WNN_SHO : WNN_DAI) < 0)
      return fail(JC_ERR_WNN);
    if (take_from_wnn(buf, s, buf->n, jl_bun_suu(buf->wnn)) < 0) return -1;
  } else {
    jl_kill(buf->wnn, s, -1);
    int rs = buf->clauses[s].reading;
    int ds = buf->clauses[s].display;
    int tail = buf->reading_end - rs;
    if (!reserve_units(buf, ds + tail) || !reserve_clauses(buf, s + 2)) return fail(JC_ERR_NOMEM);
    memcpy(buf->display + ds, buf->reading + rs, tail * sizeof(jc_wchar));
    buf->display_end = ds + tail;
    buf->clauses[s] = {rs, ds, 0, 1};
    buf->n = s + 1;
    if (len < tail) {
      buf->clauses[s + 1] = {rs + len, ds + len, 0, 1};
      buf->n = s + 2;
    }
    buf->clauses[buf->n] = {buf->reading_end, buf->display_end, 0, 1};
  }
  buf->cur = s;
  compute_large_clause(buf);
  buf->dot = buf->clauses[buf->lc_start].reading;
  return 0;
}

int jcExpand(jc_conv_buf *buf, int small, int convert) { return resize(buf, small, convert, 1); }
int jcShrink(jc_conv_buf *buf, int small, int convert) { return resize(buf, small, convert, -1); }

int jcCandidateInfo(jc_conv_buf *buf, int small, int *count, int *current) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  if (fetch_candidates(buf, small) < 0) return -1;
  int total = jl_zenkouho_suu(buf->wnn);
  if (total < 2) return fail(JC_ERR_NO_CANDIDATES);
  if (count) *count = total;
  if (current) *current = jl_c_zenkouho(buf->wnn);
  return 0;
}

int jcNext(jc_conv_buf *buf, int small, int previous) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  if (fetch_candidates(buf, small) < 0) return -1;
  int total = jl_zenkouho_suu(buf->wnn);
  if (total < 2) return fail(JC_ERR_NO_CANDIDATES);
  int next = (jl_c_zenkouho(buf->wnn) + (previous ? total - 1 : 1)) % total;
  int s = buf->cand_start, e = buf->cand_end;
  int before = jl_bun_suu(buf->wnn);
  int r = buf->cand_kind == 0 ? jl_set_jikouho(buf->wnn, next) : jl_set_jikouho_dai(buf->wnn, next);
  if (r < 0) return fail(JC_ERR_WNN);
  int e2 = e + (jl_bun_suu(buf->wnn) - before);
  if (take_from_wnn(buf, s, e, e2) < 0) return -1;
  int wnn_count = jl_bun_suu(buf->wnn);
  for (int i = 0; i < buf->n && i < wnn_count; i++)
    if (buf->clauses[i].state != 0) buf->clauses[i].top = jl_dai_top(buf->wnn, i) ? 1 : 0;
  fix_tops(buf);
  buf->cand_end = e2;
  buf->cur = s;
  compute_large_clause(buf);
  buf->dot = buf->clauses[buf->lc_start].reading;
  return 0;
}

int jcGetCandidate(jc_conv_buf *buf, int index, jc_wchar *dst, int size) {
  if (buf->fixed) return fail(JC_ERR_FIXED);
  if (buf->cand_start < 0) return fail(JC_ERR_NO_CANDIDATES);
  if (index < 0 || index >= jl_zenkouho_suu(buf->wnn)) return fail(JC_ERR_NO_SUCH_CANDIDATE);
  // The library writes the whole candidate; the area is sized from its
  // record so that a long one cannot overrun it, then cut.
  int units = candidate_bound(buf->wnn) + 1;
  if (units < kCandidateUnits) units = kCandidateUnits;
  auto *area = static_cast<w_char *>(calloc(units, sizeof(w_char)));
  if (!area) return fail(JC_ERR_NOMEM);
  jl_get_zenkouho_kanji(buf->wnn, index, area);
  area[kCandidateUnits - 1] = 0;
  copy_candidate(area, dst, size);
  free(area);
  return 0;
}

int jcFix(jc_conv_buf *buf) {
  if (buf->fixed) return 0;
  if (sync_before(buf, buf->n) < 0) return -1;
  // The server learns the converted clauses, run by run; a buffer with no
  // converted clause is learned whole.
  bool any = false;
  for (int i = 0; i < buf->n;) {
    if (buf->clauses[i].state == 0) {
      i++;
      continue;
    }
    int j = i;
    while (j < buf->n && buf->clauses[j].state != 0) j++;
    if (jl_update_hindo(buf->wnn, i, j) < 0) return fail(JC_ERR_WNN);
    any = true;
    i = j;
  }
  if (!any && buf->n > 0 && jl_update_hindo(buf->wnn, 0, -1) < 0) return fail(JC_ERR_WNN);
  buf->fixed = 1;
  return 0;
}

int jcIsConverted(jc_conv_buf *buf, int clause) {
  if (clause < 0 || clause > buf->n) return -1;
  return buf->clauses[clause].state != 0 ? 1 : 0;
}

int jcDotOffset(jc_conv_buf *buf) { return buf->dot - buf->clauses[buf->lc_start].reading; }

}  // extern "C"
