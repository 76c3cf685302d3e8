// layout_bidi: bidirectional display order of terminal rows through FriBidi,
// mirroring inside reversed runs, and Arabic contextual shaping for the host.
// The core loads this module by name and reaches it through
// vt_layout_bidi_func_table only.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>
#include <fribidi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "arabic_shaping_table.h"
#include "bidi_state.h"
#include "cell_readers.h"

#define VT_LAYOUT_BIDI_EXPORT __attribute__((visibility("default")))

namespace layout_bidi {
namespace {

using cellcore::is_iscii_cs;
using cellcore::plain_code;
using cellcore::plain_cs;
using cellcore::plain_key;
using cellcore::plain_key_of;
using cellcore::read_cs_code;

// Box drawing and block elements break a row into segments laid out apart.
constexpr uint32_t kBoxDrawingFirst = 0x2500;
constexpr uint32_t kBoxDrawingLast = 0x259F;
constexpr bool is_box_drawing(uint32_t code) {
  return code - kBoxDrawingFirst <= kBoxDrawingLast - kBoxDrawingFirst;
}

// FriBidi's legacy classifier is part of the contract (bit 0 marks
// right-to-left); it is only declared deprecated.
inline FriBidiCharType legacy_type(FriBidiChar c) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return fribidi_get_type(c);
#pragma GCC diagnostic pop
}

// Scratch storage for the per-row arrays: on the stack for ordinary rows,
// on the heap for very wide ones.
template <typename T, size_t N = 512>
class scratch {
 public:
  explicit scratch(size_t n)
      : ptr_(n <= N ? local_ : static_cast<T*>(std::malloc(n * sizeof(T)))) {}
  ~scratch() {
    if (ptr_ != local_) std::free(ptr_);
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  T* get() { return ptr_; }
  T& operator[](size_t i) { return ptr_[i]; }

 private:
  T local_[N];
  T* ptr_;
};

// Row layout reads every cell of every redrawn row, so plain cells are read
// from their words (cell_readers.h) rather than through two calls each,
// which would cost as much as the rest of the scan.

inline vt_bidi_state* state_of(vt_line* l) {
  return cellcore::layout_state_as<vt_bidi_state>(l, VT_LINE_BIDI);
}

FriBidiParType par_type_of_mode(int mode) {
  switch (mode) {
    case VT_BIDI_LTR:
      return FRIBIDI_PAR_LTR;
    case VT_BIDI_RTL:
      return FRIBIDI_PAR_RTL;
    default:
      return FRIBIDI_PAR_ON;
  }
}

// --- Computing the visual order -------------------------------------------

struct layout_run {
  FriBidiChar* codes;
  FriBidiStrIndex* pos;
  FriBidiParType base;  // the row's base type
  FriBidiParType mode_type;
};

// Lays out codes[start..end-1] and places the segment in the row; when
// sep_follows, the cell at end is the separator that closes it.
bool layout_segment(layout_run& r, int start, int end, bool sep_follows) {
  FriBidiParType t;
  int len = end - start;
  if (len > 0) {
    t = r.mode_type;
    if (fribidi_log2vis(r.codes + start, len, &t, nullptr, r.pos + start, nullptr, nullptr) == 0) {
      return false;
    }
    if (r.base == FRIBIDI_PAR_ON) r.base = t;
  } else {
    t = r.base;
  }

  FriBidiStrIndex* p = r.pos;
  if (r.base == FRIBIDI_PAR_LTR) {
    if (t == FRIBIDI_PAR_RTL) {
      // Trailing spaces of a right-to-left segment stay at its right end.
      int k = end - 1;
      while (k >= start && r.codes[k] == ' ') {
        p[k] = k;
        k--;
      }
      int spaces = end - 1 - k;
      for (int j = start; j <= k; j++) p[j] += start - spaces;
    } else {
      for (int j = start; j < end; j++) p[j] += start;
    }
    if (sep_follows) p[end] = end;
  } else {
    // Right-to-left row: later segments go to the left of earlier ones.
    for (int j = 0; j < start; j++) p[j] += len;
    if (t == FRIBIDI_PAR_LTR) {
      // Trailing spaces of a left-to-right segment go to the far left.
      int k = end - 1;
      int spaces = 0;
      while (k >= start && r.codes[k] == ' ') {
        p[k] = spaces++;
        k--;
      }
      if (spaces > 0) {
        for (int j = start; j <= k; j++) p[j] += spaces;
      }
    }
    if (sep_follows) {
      for (int j = 0; j < end; j++) p[j]++;
      p[end] = 0;
    }
  }
  return true;
}

// Most cells of a row are plain single-form ASCII or Unicode characters that
// only pass their code on to FriBidi: an ASCII letter, any ASCII character
// when there are no separators, and, once the row is known to hold
// right-to-left text, a Unicode character outside box drawing. Stores the
// codes of such cells from i on and returns the index of the first other
// cell (n when there is none), which takes the full path of compute_order.
// The test is one branch per cell whatever the mix of scripts.
constexpr uint32_t kAsciiKey = plain_key_of(US_ASCII);
constexpr uint32_t kUcs4Key = plain_key_of(ISO10646_UCS4);

template <bool RtlKnown, bool Separators>
[[gnu::always_inline]] inline int pass_plain(const vt_char* chars, int i, int n,
                                             FriBidiChar* codes) {
  for (; i < n; i++) {
    uint32_t key = plain_key(&chars[i]);
    uint32_t code = plain_code(&chars[i]);
    codes[i] = code;
    // Zero when the cell passes as ASCII, resp. as Unicode; the minimum of
    // the two is one conditional move rather than a branch per kind.
    uint32_t not_ascii = key ^ kAsciiKey;
    if (Separators) not_ascii |= ((code | 0x20) - 'a') >= 26;
    uint32_t not_ucs4 = ~0u;
    if (RtlKnown) not_ucs4 = (key ^ kUcs4Key) | is_box_drawing(code);
    if (std::min(not_ascii, not_ucs4) != 0) break;
  }
  return i;
}

// Result: 2 new order stored, 1 order unchanged, 0 failure, -1 no
// right-to-left text, -2 ISCII text found.
int compute_order(vt_bidi_state* st, vt_char* chars, int n, int mode, const char* separators) {
  st->rtl_state = 0;
  if (n <= 0) {
    st->size = 0;
    st->bidi_mode = static_cast<uint8_t>(mode);
    return 1;
  }

  scratch<FriBidiChar> codes(n);
  scratch<FriBidiStrIndex> pos(n);
  if (!codes.get() || !pos.get()) {
    st->size = 0;
    return 0;
  }
  layout_run r{codes.get(), pos.get(), FRIBIDI_PAR_ON, par_type_of_mode(mode)};
  uint8_t rtl = mode == VT_BIDI_RTL ? RTL_TEXT : 0;

  int seg_start = 0;
  const bool seps = separators != nullptr;
  for (int i = 0; i < n; i++) {
    i = rtl ? (seps ? pass_plain<true, true>(chars, i, n, r.codes)
                    : pass_plain<true, false>(chars, i, n, r.codes))
            : (seps ? pass_plain<false, true>(chars, i, n, r.codes)
                    : pass_plain<false, false>(chars, i, n, r.codes));
    if (i == n) break;
    vt_char* ch = &chars[i];
    int cs;
    uint32_t code;
    read_cs_code(ch, &cs, &code);
    bool is_break = false;
    bool forced = false;

    if (cs == US_ASCII) {
      // Letters keep their code; other characters too unless they carry a
      // picture (only a cell with combining elements can) or are separators.
      r.codes[i] = code;
      bool letter = ((code | 0x20) - 'a') < 26;
      bool multi = cellcore::is_multi(ch);
      if (!letter && (multi || separators)) {
        if (multi && vt_get_picture_char(ch)) {
          r.codes[i] = 'a';
        } else if (separators && code != 0 && std::strchr(separators, static_cast<int>(code))) {
          is_break = true;
        }
      }
    } else if (cs == ISO10646_UCS4) {
      r.codes[i] = code;
      if (is_box_drawing(code)) {
        is_break = forced = true;
      } else if (!(rtl & RTL_TEXT) && (legacy_type(code) & FRIBIDI_MASK_RTL)) {
        rtl |= RTL_TEXT;
      }
    } else if (cs == DEC_SPECIAL) {
      r.codes[i] = code;
      is_break = forced = true;
    } else if (is_iscii_cs(cs)) {
      return -2;
    } else {
      r.codes[i] = ' ';
    }

    if (!is_break) continue;
    if (forced) r.base = FRIBIDI_PAR_LTR;
    if (rtl & RTL_TEXT) {
      if (!layout_segment(r, seg_start, i, true)) {
        st->size = 0;
        return 0;
      }
    } else {
      r.base = FRIBIDI_PAR_LTR;
      for (int j = seg_start; j <= i; j++) r.pos[j] = j;
    }
    seg_start = i + 1;
  }

  st->bidi_mode = static_cast<uint8_t>(mode);
  if (!(rtl & RTL_TEXT)) {
    st->size = 0;
    return -1;
  }
  if (!layout_segment(r, seg_start, n, false)) {
    st->size = 0;
    return 0;
  }
  if (r.base == FRIBIDI_PAR_RTL) rtl |= RTL_BASE;
  st->rtl_state = rtl;

  if (st->size == n && st->visual_order) {
    uint32_t diff = 0;  // all entries, without a branch per entry
    for (int i = 0; i < n; i++) diff |= st->visual_order[i] ^ static_cast<uint32_t>(r.pos[i]);
    if (diff == 0) return 1;
  }
  auto* order = static_cast<uint16_t*>(std::realloc(st->visual_order, sizeof(uint16_t) * n));
  if (!order) {
    st->size = 0;
    return 0;
  }
  st->visual_order = order;
  for (int i = 0; i < n; i++) order[i] = static_cast<uint16_t>(r.pos[i]);
  st->size = static_cast<uint16_t>(n);
  return 2;
}

// --- Mirroring --------------------------------------------------------------

// A cell lies inside a reversed run when its logical neighbours sit on the
// visual positions next to it in the other direction.
[[gnu::always_inline]] inline bool in_reversed_run(const vt_bidi_state* st, int i) {
  const uint16_t* v = st->visual_order;
  if (i > 0 && v[i - 1] == v[i] + 1) return true;
  if (i + 1 < st->size && v[i + 1] + 1 == v[i]) return true;
  return false;
}

// Whether FriBidi may know a mirror for the code: ASCII letters, digits and
// the right-to-left script blocks (U+0590..U+08FF: letters, marks, digits
// and punctuation without mirrored forms) are skipped without a lookup.
constexpr bool may_mirror(uint32_t code) {
  if (code < 0x80)
    return code == '(' || code == ')' || code == '<' || code == '>' || code == '[' || code == ']' ||
           code == '{' || code == '}';
  return code < 0x0590 || code > 0x08FF;
}

// Mirrors dst, a copy of logical cell i (src), when the cell lies inside a
// reversed run and FriBidi knows a mirror for its code. Only cells holding
// Unicode or ASCII codes are looked up: other charsets' codes are not code
// points. The code is read from src, which is not being written.
[[gnu::always_inline]] inline void mirror_copy(const vt_bidi_state* st, int i, vt_char* dst,
                                               const vt_char* src) {
  if (!in_reversed_run(st, i)) return;
  int cs;
  uint32_t code;
  read_cs_code(src, &cs, &code);
  if (!may_mirror(code)) return;
  if (cs != ISO10646_UCS4 && cs != US_ASCII) return;
  FriBidiChar m;
  if (fribidi_get_mirror_char(code, &m)) vt_char_set_code(dst, m);
}

// Deep copy for cells that leave the row (slot 4).
void copy_cell(const vt_bidi_state* st, vt_char* dst, vt_char* src, int logical_index) {
  vt_char_copy(dst, src);
  mirror_copy(st, logical_index, dst, src);
}

// Codes below 0x900 that may have a mirror (the same test as may_mirror):
// the ASCII brackets and U+0080..U+058F; every code from 0x900 on may.
struct mirror_bits {
  uint64_t w[0x900 / 64 + 1] = {};
  constexpr mirror_bits() {
    for (uint32_t c = 0; c <= 0x900; c++) {
      if (may_mirror(c)) w[c >> 6] |= 1ull << (c & 63);
    }
  }
};
constexpr mirror_bits kMirrorBits;

[[gnu::always_inline]] inline bool may_mirror_fast(uint32_t code) {
  uint32_t k = code < 0x900 ? code : 0x900;
  return (kMirrorBits.w[k >> 6] >> (k & 63)) & 1;
}

// Rearranges the first size cells of the row in place. The cells are
// permuted, not duplicated: every cell (and the combining array a cell may
// own) ends up in exactly one position, so the scratch copy is a plain
// byte copy that is dropped afterwards without finalising anything.
// Plain single-form cells, nearly all of them, are tested for mirroring
// from their two words; the others go through mirror_copy.
template <bool ToVisual>
bool permute(vt_bidi_state* st, vt_char* chars) {
  const int n = st->size;
  scratch<vt_char> tmp_mem(n);
  vt_char* tmp = tmp_mem.get();
  if (!tmp) return false;
  std::memcpy(static_cast<void*>(tmp), chars, sizeof(vt_char) * n);
  const uint16_t* v = st->visual_order;
  for (int i = 0; i < n; i++) {
    vt_char* dst = ToVisual ? &chars[v[i]] : &chars[i];
    const vt_char* src = ToVisual ? &tmp[i] : &tmp[v[i]];
    const vt_char cell = *src;
    *dst = cell;
    if (!cellcore::is_plain(&cell)) {
      mirror_copy(st, i, dst, src);
      continue;
    }
    uint32_t code = plain_code(&cell);
    if (!may_mirror_fast(code)) continue;
    int cs = plain_cs(&cell);
    if (cs != ISO10646_UCS4 && cs != US_ASCII) continue;
    if (!in_reversed_run(st, i)) continue;
    FriBidiChar m;
    if (fribidi_get_mirror_char(code, &m)) vt_char_set_code(dst, m);
  }
  return true;
}

// --- Arabic shaping -----------------------------------------------------------

const uint16_t* shaping_entry(uint32_t code) {
  if (code < 0x0621 || code > 0x06D3) return nullptr;
  for (const auto& row : arabic_shaping_table) {
    if (row[0] == code) return row;
  }
  return nullptr;
}

const uint16_t* ucs4_entry(vt_char* ch) {
  return ch && vt_char_cs(ch) == ISO10646_UCS4 ? shaping_entry(vt_char_code(ch)) : nullptr;
}

// The lam-alef ligature of lam and alef, given the cell logically before
// them; 0 when they form none.
uint32_t lam_alef(vt_char* prev, vt_char* lam, vt_char* alef);

// Whether the cell is a lam with an alef combined that forms a ligature with
// its own predecessor.
bool is_lam_alef_cell(vt_char* ch, vt_char* prev) {
  if (!ch) return false;
  unsigned n = 0;
  vt_char* comb = vt_get_combining_chars(ch, &n);
  return comb && n > 0 && lam_alef(prev, vt_get_base_char(ch), comb) != 0;
}

uint32_t lam_alef(vt_char* prev, vt_char* lam, vt_char* alef) {
  if (!lam || !alef || vt_char_cs(lam) != ISO10646_UCS4 || vt_char_cs(alef) != ISO10646_UCS4) {
    return 0;
  }
  uint32_t l = vt_char_code(lam), a = vt_char_code(alef);
  for (const auto& row : lam_alef_table) {
    if (row[0] != l || row[1] != a) continue;
    bool joins = false;
    if (prev) {
      const uint16_t* e = ucs4_entry(vt_get_base_char(prev));
      if (e && e[3] != 0) {
        unsigned n = 0;
        vt_char* comb = vt_get_combining_chars(prev, &n);
        bool prev_is_lam_alef = false;
        if (comb && n > 0 && vt_char_cs(comb) == ISO10646_UCS4) {
          uint32_t pl = vt_char_code(vt_get_base_char(prev)), pa = vt_char_code(comb);
          for (const auto& r2 : lam_alef_table) {
            if (r2[0] == pl && r2[1] == pa) prev_is_lam_alef = true;
          }
        }
        joins = !prev_is_lam_alef;
      }
    }
    return joins ? row[3] : row[2];
  }
  return 0;
}

uint16_t first_nonzero(uint16_t a, uint16_t b, uint16_t c = 0, uint16_t d = 0) {
  return a ? a : b ? b : c ? c : d;
}

}  // namespace

// --- The table's operations -----------------------------------------------------

extern "C" {

static int bidi_switch(vt_line* l, int flag) {
  int type = l->layout_type;
  if (flag) {
    if (type == VT_LINE_BIDI) return 1;
    if (type != VT_LINE_NO_LAYOUT) return 0;
    auto* st = static_cast<vt_bidi_state*>(std::calloc(1, sizeof(vt_bidi_state)));
    if (!st) return 0;
    l->layout_state = st;
    l->layout_type = VT_LINE_BIDI;
    return 1;
  }
  if (type == VT_LINE_BIDI) {
    auto* st = static_cast<vt_bidi_state*>(l->layout_state);
    if (st) {
      std::free(st->visual_order);
      std::free(st);
    }
    l->layout_state = nullptr;
    l->layout_type = VT_LINE_NO_LAYOUT;
  }
  return 1;
}

static int bidi_logical_to_visual(vt_line* l, int i, int* meet_pos) {
  vt_bidi_state* st = state_of(l);
  int dummy = 0;
  int& m = meet_pos ? *meet_pos : dummy;
  if (!st || i < 0 || i >= st->size || !(st->rtl_state & RTL_TEXT)) {
    m = 0;
    return i;
  }
  const uint16_t* v = st->visual_order;
  if (i == 0) {
    m = 0;
    return v[0];
  }
  bool rtl_base = st->rtl_state & RTL_BASE;
  int k = i - 1;
  for (; k >= 0; k--) {
    if (!rtl_base) {
      if ((k == 0 || v[k - 1] < v[k]) && v[k] + 1 < v[k + 1]) break;
    } else {
      if ((k == 0 || v[k - 1] > v[k]) && v[k] > v[k + 1] + 1) break;
    }
  }
  if (k < 0) return v[i];
  int key = v[k] + v[k + 1];
  if (m != key) {
    m = key;
    if (rtl_base ? v[i] + 1 == v[k + 1] : v[i] == v[k + 1] + 1) return v[k];
  }
  if (k == 1) m = 0;
  return v[i];
}

static int bidi_visual_to_logical(vt_line* l, int v) {
  vt_bidi_state* st = state_of(l);
  if (!st || st->size == 0) return v;
  for (int i = 0; i < st->size; i++) {
    if (st->visual_order[i] == v) return i;
  }
  return v;
}

static int bidi_copy_logical_str(vt_line* l, vt_char* dst, int beg, unsigned len) {
  vt_bidi_state* st = state_of(l);
  if (!st || st->size == 0) return 0;
  int n = st->size;
  scratch<unsigned char> flags(n);
  if (!flags.get()) return 0;
  long end = static_cast<long>(beg) + len;
  for (int i = 0; i < n; i++) {
    int p = st->visual_order[i];
    flags[i] = p >= beg && p < end;
  }
  vt_char* chars = l->chars;
  int filled = l->num_of_filled_chars;
  unsigned out = 0;
  for (int i = 0; i < n && out < len; i++) {
    if (!flags[i] || st->visual_order[i] >= filled) continue;
    copy_cell(st, &dst[out++], &chars[st->visual_order[i]], i);
  }
  return 1;
}

static int bidi_is_rtl(vt_line* l) {
  vt_bidi_state* st = state_of(l);
  return st && (st->rtl_state & RTL_BASE) ? 1 : 0;
}

static unsigned int bidi_shape_arabic(vt_char* dst, unsigned int dst_len, vt_char* src,
                                      unsigned int src_len) {
  if (src_len == 0 || dst_len == 0) return 0;
  unsigned count = src_len < dst_len ? src_len : dst_len;
  for (unsigned j = 0; j < count; j++) {
    vt_char* cur = &src[j];
    vt_char* pred = j + 1 < src_len ? &src[j + 1] : nullptr;  // logically before
    vt_char* pred2 = j + 2 < src_len ? &src[j + 2] : nullptr;
    vt_char* succ = j > 0 ? &src[j - 1] : nullptr;  // logically after

    unsigned ncomb = 0;
    vt_char* comb = vt_get_combining_chars(cur, &ncomb);
    if (comb && ncomb > 0) {
      uint32_t lig = lam_alef(pred, vt_get_base_char(cur), comb);
      if (lig) {
        vt_char_copy(&dst[j], vt_get_base_char(cur));
        vt_char_set_code(&dst[j], lig);
        continue;
      }
    }
    vt_char_copy(&dst[j], cur);
    const uint16_t* e = ucs4_entry(vt_get_base_char(cur));
    if (!e) continue;
    const uint16_t* se = succ ? ucs4_entry(vt_get_base_char(succ)) : nullptr;
    const uint16_t* pe = pred ? ucs4_entry(vt_get_base_char(pred)) : nullptr;
    bool s_joins = se && se[2] != 0;
    bool p_joins = pe && pe[3] != 0;
    uint16_t iso = e[1], fin = e[2], ini = e[3], med = e[4];
    uint16_t form;
    if (s_joins && p_joins) {
      form = first_nonzero(is_lam_alef_cell(pred, pred2) ? ini : med, ini, fin, iso);
    } else if (s_joins) {
      form = first_nonzero(ini, iso);
    } else if (p_joins) {
      form = is_lam_alef_cell(pred, pred2) ? iso : first_nonzero(fin, iso);
    } else {
      form = iso;
    }
    if (form) vt_char_set_code(&dst[j], form);
  }
  return count;
}

static uint32_t bidi_lam_alef(vt_char* prev, vt_char* lam, vt_char* alef) {
  return lam_alef(prev, lam, alef);
}

static int bidi_is_rtl_char(uint32_t code) {
  return fribidi_get_bidi_type(code) & FRIBIDI_MASK_RTL ? 1 : 0;
}

static int bidi_copy_state(void* dst_p, void* src_p, int drop_needless) {
  auto* dst = static_cast<vt_bidi_state*>(dst_p);
  auto* src = static_cast<vt_bidi_state*>(src_p);
  if (drop_needless && !(src->rtl_state & RTL_TEXT)) {
    std::free(dst->visual_order);
    std::free(dst);
    return -1;
  }
  if (src->size == 0) {
    std::free(dst->visual_order);
    dst->visual_order = nullptr;
  } else {
    auto* p = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * src->size));
    if (!p) return 0;
    std::memcpy(p, src->visual_order, sizeof(uint16_t) * src->size);
    std::free(dst->visual_order);
    dst->visual_order = p;
  }
  dst->size = src->size;
  dst->rtl_state = src->rtl_state;
  dst->bidi_mode = src->bidi_mode;
  return 1;
}

static int bidi_reset(void* state) {
  static_cast<vt_bidi_state*>(state)->size = 0;
  return 1;
}

static int bidi_has_rtl(vt_line* l) {
  vt_bidi_state* st = state_of(l);
  return st && (st->rtl_state & RTL_TEXT) ? 1 : 0;
}

static int bidi_render(vt_line* l, int bidi_mode, const char* separators) {
  vt_bidi_state* st = state_of(l);
  if (!st) return 0;
  if (cellcore::needs_relayout(l)) {
    uint8_t old_base = st->rtl_state & RTL_BASE;
    int r = compute_order(st, l->chars, l->num_of_filled_chars, bidi_mode, separators);
    if (r <= 0) return r;
    if ((st->rtl_state & RTL_BASE) != old_base) {
      vt_line_set_modified_all(l);
      return 1;
    }
    if (r == 2) {
      vt_line_set_modified(l, 0, vt_line_end_char_index(l));
      return 1;
    }
  }
  if (!(st->rtl_state & RTL_TEXT)) return 1;
  int b = vt_line_get_beg_of_modified(l);
  int e = vt_line_get_end_of_modified(l);
  if (b < st->size && e < st->size) {
    int vb = st->visual_order[b], ve = st->visual_order[e];
    if (vb < ve) {
      vt_line_set_modified(l, vb, ve);
    } else {
      vt_line_set_modified(l, ve, vb);
    }
  } else {
    vt_line_set_modified_all(l);
  }
  return 1;
}

static int bidi_visual(vt_line* l) {
  vt_bidi_state* st = state_of(l);
  if (!st || st->size == 0 || !(st->rtl_state & RTL_TEXT)) return 1;
  return permute<true>(st, l->chars) ? 1 : 0;
}

static int bidi_logical(vt_line* l) {
  vt_bidi_state* st = state_of(l);
  if (!st || st->size == 0 || !(st->rtl_state & RTL_TEXT)) return 0;
  return permute<false>(st, l->chars) ? 1 : 0;
}

}  // extern "C"
}  // namespace layout_bidi

// The only exported symbol. Each slot is checked against the core's
// function type before it is stored untyped.
#define BIDI_SLOT(type, fn) reinterpret_cast<void*>(static_cast<type>(&layout_bidi::fn))
extern "C" {
VT_LAYOUT_BIDI_EXPORT void* vt_layout_bidi_func_table[VT_BIDI_NUM_SLOTS] = {
    reinterpret_cast<void*>(static_cast<uintptr_t>(VT_LAYOUT_API_TAG)),
    BIDI_SLOT(vt_bidi_switch_func_t, bidi_switch),
    BIDI_SLOT(vt_bidi_logical_to_visual_func_t, bidi_logical_to_visual),
    BIDI_SLOT(vt_bidi_visual_to_logical_func_t, bidi_visual_to_logical),
    BIDI_SLOT(vt_bidi_copy_logical_str_func_t, bidi_copy_logical_str),
    BIDI_SLOT(vt_bidi_is_rtl_func_t, bidi_is_rtl),
    BIDI_SLOT(vt_bidi_shape_func_t, bidi_shape_arabic),
    BIDI_SLOT(vt_bidi_lam_alef_func_t, bidi_lam_alef),
    BIDI_SLOT(vt_bidi_is_rtl_char_func_t, bidi_is_rtl_char),
    BIDI_SLOT(vt_layout_copy_state_func_t, bidi_copy_state),
    BIDI_SLOT(vt_layout_reset_state_func_t, bidi_reset),
    BIDI_SLOT(vt_bidi_has_rtl_func_t, bidi_has_rtl),
    BIDI_SLOT(vt_bidi_render_func_t, bidi_render),
    BIDI_SLOT(vt_layout_line_func_t, bidi_visual),
    BIDI_SLOT(vt_layout_line_func_t, bidi_logical),
};
}
