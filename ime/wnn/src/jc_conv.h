/* The conversion buffer between the Wnn input method and the Wnn client
 * library: the reading as typed, its clauses as the server converted them,
 * the text to display, the insertion point (dot) and the candidates of the
 * current clause. Characters are Wnn wide characters (16-bit units: an
 * EUC-JP code for kana and kanji, the ASCII value for ASCII).
 *
 * Every operation returns 0 on success, -1 with jcErrno set on failure. */
#ifndef QUILLON_IME_WNN_JC_CONV_H
#define QUILLON_IME_WNN_JC_CONV_H

#ifdef __cplusplus
extern "C" {
#endif

struct wnn_buf;

typedef unsigned short jc_wchar;

/* jcErrno values. */
enum {
  JC_ERR_NONE = 0,
  JC_ERR_WNN = 1, /* the Wnn client library reported an error */
  JC_ERR_NOMEM = 2,
  JC_ERR_NOT_CONVERTED = 3, /* the current clause is not converted */
  JC_ERR_NOTHING_TO_DELETE = 4,
  JC_ERR_CANNOT_SHRINK = 6, /* the clause has one character */
  JC_ERR_CANNOT_EXPAND = 7, /* no clause follows */
  JC_ERR_NO_CANDIDATES = 8, /* fewer than two, or none fetched */
  JC_ERR_NO_SUCH_CANDIDATE = 9,
  JC_ERR_CANNOT_MOVE = 10,
  JC_ERR_NOTHING_TO_CONVERT = 11,
  JC_ERR_FIXED = 12 /* fixed by jcFix; jcClear starts afresh */
};

extern int jcErrno;

typedef struct jc_clause {
  int reading; /* start in the reading buffer */
  int display; /* start in the display buffer */
  int state;   /* 0 unconverted, 1 converted */
  int top;     /* 1 when a large clause begins here */
} jc_clause;

typedef struct jc_conv_buf {
  int n;                /* clause count; clauses[n] is the end record */
  int cur;              /* current (small) clause, 0 to n */
  int lc_start, lc_end; /* current large clause [lc_start, lc_end) */
  jc_wchar *reading;    /* capacity + 1 units */
  int reading_end;
  jc_wchar *display; /* capacity + 1 units */
  int display_end;
  jc_clause *clauses; /* clause_capacity + 1 records */
  struct wnn_buf *wnn;
  int dot; /* insertion point in the reading */
  int fixed;
  int cand_kind;            /* 0 small-clause, 1 large-clause candidates */
  int cand_start, cand_end; /* clauses whose candidates are fetched, -1 none */
  int capacity;
  int clause_capacity;
} jc_conv_buf;

typedef int (*jc_handler)(const char *message);

/* Connects to the server (null or "": the JSERVER environment variable) with
 * an environment (null or "": the user's login name) and applies the
 * environment file unless the environment already has a grammar and
 * override is 0. A file argument of "" is searched (WNNENVRC4/WNNENVRC6,
 * WNNENVRC, then the library's default), null skips it. confirm is asked
 * whether missing server files may be created (non-zero: yes), message
 * receives notices. Null when no connection could be made. */
struct wnn_buf *jcOpen(const char *server, const char *environment, int override, const char *envrc,
                       jc_handler message, jc_handler confirm, int timeout);
struct wnn_buf *jcOpen2(const char *server, const char *environment, int override,
                        const char *envrc4, const char *envrc6, jc_handler message,
                        jc_handler confirm, int timeout);
void jcClose(struct wnn_buf *wnn);
int jcIsConnect(jc_conv_buf *buf);

/* Capacities of 0 or less: 20 clauses, 100 characters (both grow). */
jc_conv_buf *jcCreateBuffer(struct wnn_buf *wnn, int clause_capacity, int capacity);
/* save: the environment's dictionaries are saved first; when that fails the
 * buffer is kept and -1 returned. */
int jcDestroyBuffer(jc_conv_buf *buf, int save);
int jcClear(jc_conv_buf *buf);

int jcInsertChar(jc_conv_buf *buf, int c);
int jcDeleteChar(jc_conv_buf *buf, int before);
int jcConvert(jc_conv_buf *buf, int small, int single, int jump);
int jcCancel(jc_conv_buf *buf);
int jcBottom(jc_conv_buf *buf);
int jcMove(jc_conv_buf *buf, int small, int forward);
int jcExpand(jc_conv_buf *buf, int small, int convert);
int jcShrink(jc_conv_buf *buf, int small, int convert);
int jcNext(jc_conv_buf *buf, int small, int previous);
int jcCandidateInfo(jc_conv_buf *buf, int small, int *count, int *current);
/* Copies candidate index (cut at 511 units) into dst, at most size / 2 - 1
 * units, and zero-fills the rest of dst. */
int jcGetCandidate(jc_conv_buf *buf, int index, jc_wchar *dst, int size);
int jcFix(jc_conv_buf *buf);

/* -1 for a clause outside 0..n, else 1 when converted, 0 when not. */
int jcIsConverted(jc_conv_buf *buf, int clause);
/* Distance of the dot from the start of the current large clause. */
int jcDotOffset(jc_conv_buf *buf);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace quillon_wnn {
/* The copy rule of jcGetCandidate over a fetched candidate text. */
void copy_candidate(const jc_wchar *text, jc_wchar *dst, int size);
}  // namespace quillon_wnn
#endif

#endif
