// layout_iscii: rows of ISCII text laid out as glyph codes of each script's
// legacy font, with the glyph positions a row's cells map to, and the ISCII
// keyboard maps for the input methods. The core loads this module by name
// and reaches it through vt_layout_iscii_func_table only.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>
#include <ombu/bl_mem.h>
#include <ombu/bl_str.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cell_readers.h"
#include "iscii_convert.h"
#include "iscii_state.h"

// Keeps one count per glyph position in the line's state, and the drawing calls share those
// counts. Render runs first: it converts each run of one ISCII charset as it grows and notes which
// cell adds, shares or removes glyphs. Visual then rewrites the row to one cell per position,
// shape swaps the codes of such cells for glyph codes, and logical uses the same counts to split
// the row back. The counts must therefore not change between visual and logical. The keyboard maps
// keep a small state of their own and touch no line.
#define VT_LAYOUT_ISCII_EXPORT __attribute__((visibility("default")))

namespace layout_iscii {
namespace {

// A glyph position never gathers more cell elements than one cell holds (a
// base and VT_MAX_COMB_SIZE combining characters), so that visual order
// loses nothing and logical order gives the row back.
constexpr unsigned kMaxElements = VT_MAX_COMB_SIZE + 1;

inline vt_iscii_state* state_of(vt_line* l) {
  return cellcore::layout_state_as<vt_iscii_state>(l, VT_LINE_ISCII);
}

// Per-call scratch arrays on the C heap.
template <typename T>
class heap_array {
 public:
  // A size of zero still asks for one element, so a null pointer means only that memory ran out.
  // The elements are raw memory: the user initialises them before use and finalises them before
  // the array goes.
  explicit heap_array(size_t n) : ptr_(static_cast<T*>(bl_malloc((n ? n : 1) * sizeof(T)))) {}
  ~heap_array() { bl_free(ptr_); }
  heap_array(const heap_array&) = delete;
  heap_array& operator=(const heap_array&) = delete;
  T* get() { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_;
};

// Glyph positions being built: cells covered and cell elements gathered.
class positions {
 public:
  ~positions() {
    bl_free(counts_);
    bl_free(elems_);
  }
  // Both arrays grow together, from 256 entries by doubling. cap_ changes only once both have
  // grown, so when the second realloc fails the first array is merely larger than noted and both
  // pointers stay valid for the destructor.
  bool push(uint8_t count, unsigned elems) {
    if (n_ == cap_) {
      size_t cap = cap_ ? cap_ * 2 : 256;
      auto* c = static_cast<uint8_t*>(bl_realloc(counts_, cap));
      if (!c) return false;
      counts_ = c;
      auto* e = static_cast<uint8_t*>(bl_realloc(elems_, cap));
      if (!e) return false;
      elems_ = e;
      cap_ = cap;
    }
    counts_[n_] = count;
    elems_[n_] = static_cast<uint8_t>(elems);
    n_++;
    return true;
  }
  size_t size() const { return n_; }
  uint8_t* counts() { return counts_; }
  uint8_t* elems() { return elems_; }
  // Unchecked: k must not exceed size(). layout() ensures this by folding fewer positions than
  // there are.
  void drop_last(size_t k) { n_ -= k; }

 private:
  uint8_t* counts_ = nullptr;
  uint8_t* elems_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

// The ISCII bytes of a cell: its code and those of its combining characters.
bool append_cell_bytes(vt_char* cell, byte_buf& out) {
  if (!out.push(static_cast<uint8_t>(vt_char_code(cell)))) return false;
  unsigned n = 0;
  vt_char* comb = vt_get_combining_chars(cell, &n);
  for (unsigned j = 0; j < n; j++) {
    if (!out.push(static_cast<uint8_t>(vt_char_code(&comb[j])))) return false;
  }
  return true;
}

// Glyph codes that the piece s[0..len) converts to.
long piece_glyphs(int cs, const table* t, const uint8_t* s, size_t len, byte_buf& scratch) {
  scratch.clear();
  if (!convert_piece(cs, t, s, len, scratch)) return -1;
  return static_cast<long>(scratch.size());
}

// Computes the glyph positions of the n filled cells. 1 done, 0 failed, -1
// no ISCII cell but a Unicode cell.
int layout(vt_iscii_state* st, vt_char* cells, int n) {
  // Cleared first, as it describes this layout alone; an ISCII cell that gets a place sets it
  // again.
  st->has_iscii = 0;
  bool has_ucs = false;
  positions pos;
  byte_buf run, scratch;
  int run_cs = -1;
  const table* t = nullptr;
  size_t piece = 0;  // where the run's last piece starts
  long settled = 0;  // glyphs of the run's pieces before it
  long g = 0;        // glyphs of the run so far

  for (int i = 0; i < n; i++) {
    vt_char* cell = &cells[i];
    int cs = vt_char_cs(cell);
    unsigned ncomb = 0;
    vt_get_combining_chars(cell, &ncomb);
    unsigned elems = 1 + ncomb;
    // A change of charset starts a new run, because bytes of two charsets are never converted
    // together. The glyph totals restart with it, while the positions gathered so far stay.
    if (cs != run_cs) {
      run_cs = cs;
      run.clear();
      piece = 0;
      settled = 0;
      g = 0;
      t = is_iscii(cs) ? script_table(cs) : nullptr;
    }
    if (!is_iscii(cs)) {
      if (!pos.push(1, elems)) return 0;
      if (cs == ISO10646_UCS4) has_ucs = true;
      continue;
    }

    // A cell's effect is found by converting the run with and without it: g is the glyph total
    // before the cell, m the total after. For the Hindi bytes C8 E8 C8 DB the totals are 2, 3, 3,
    // 4, which gives the counts 1 0, then 1, then one more on that position, then 1: {1, 0, 2, 1}.
    size_t old_len = run.size();
    if (!append_cell_bytes(cell, run)) return 0;
    // Pieces completed inside the new bytes are settled for good.
    for (size_t j = old_len; j < run.size(); j++) {
      // A piece that has ended cannot change any more, so its glyphs are added to settled once.
      // Only the last piece is converted again for each new cell, which keeps long runs from being
      // converted whole every time.
      size_t p = piece_start_at(run.data(), piece, j);
      if (p == j && j != piece) {
        long c = piece_glyphs(cs, t, run.data() + piece, j - piece, scratch);
        if (c < 0) return 0;
        settled += c;
        piece = j;
      }
    }
    long last = piece_glyphs(cs, t, run.data() + piece, run.size() - piece, scratch);
    if (last < 0) return 0;
    long m = settled + last;

    uint8_t* counts = pos.counts();
    uint8_t* el = pos.elems();
    size_t np = pos.size();
    bool joined = false;
    // The new bytes made earlier glyphs merge. The positions that vanished are folded, with this
    // cell, into the last one that remains: with g 3, m 2 and five positions, position 3 takes in
    // position 4 and the cell.
    if (m < g) {
      // The run has at least g positions, so with m of 1 or more the target lies inside the run. A
      // fold down to zero glyphs could reach the cells before it, hence the layout fails instead.
      if (m == 0) return 0;
      size_t fold = static_cast<size_t>(g - m);
      if (fold < np) {
        size_t target = np - fold - 1;
        unsigned sum_cells = counts[target], sum_elems = el[target] + elems;
        for (size_t k = target + 1; k < np; k++) {
          sum_cells += counts[k];
          sum_elems += el[k];
        }
        // If the merged position would hold more than one cell can, nothing is folded and the cell
        // is placed below like one that adds no glyph. The row then has more positions than
        // glyphs.
        if (sum_elems <= kMaxElements && sum_cells + 1 <= 255) {
          counts[target] = static_cast<uint8_t>(sum_cells + 1);
          el[target] = static_cast<uint8_t>(sum_elems);
          pos.drop_last(fold);
          joined = true;
        }
      }
    } else if (m > g) {
      // The first new glyph takes the cell; the others cover none and get count 0. A lone B3 in
      // Hindi gives two glyphs and so the counts 1, 0.
      if (!pos.push(1, elems)) return 0;
      for (long k = 0; k < m - g - 1; k++) {
        if (!pos.push(0, 1)) return 0;
      }
      joined = true;
    }
    if (!joined) {
      // The cell adds no glyph: it joins the last position, unless that
      // would hold more than one cell can.
      np = pos.size();
      if (np > 0 && pos.elems()[np - 1] + elems <= kMaxElements) {
        // The count needs no check of its own: every covered cell brings at least one element, so
        // it cannot pass the element limit.
        pos.counts()[np - 1]++;
        pos.elems()[np - 1] = static_cast<uint8_t>(pos.elems()[np - 1] + elems);
      } else if (!pos.push(1, elems)) {
        return 0;
      }
    }
    g = m;
    st->has_iscii = 1;
  }

  size_t size = pos.size();
  // The state keeps the size in 16 bits.
  if (size > 0xFFFF) return 0;
  // The array is kept when the number of positions is unchanged. It comes from the C heap because
  // switching off and copying release it with std::free, and it is never asked for with zero
  // bytes, for which realloc may return null.
  if (size != st->size || !st->num_chars_array) {
    size_t bytes = std::max<size_t>(std::max<size_t>(size, static_cast<size_t>(n)), 1);
    auto* arr = static_cast<uint8_t*>(std::realloc(st->num_chars_array, bytes));
    if (!arr) return 0;
    st->num_chars_array = arr;
  }
  if (size > 0) std::memcpy(st->num_chars_array, pos.counts(), size);
  st->size = static_cast<uint16_t>(size);
  // The state is already stored when -1 is returned; the caller learns that the row has Unicode
  // text but nothing for this layout.
  return !st->has_iscii && has_ucs ? -1 : 1;
}

// Walks the positions and takes off the cells each covers until cell i is reached. With {1, 0, 2,
// 1}, cell 2 leaves 1 after position 0, still 1 after position 1 and -1 after position 2, so it
// maps to 2. Cell 1 reaches exactly 0 at position 0 and maps to position 1, even though that is an
// extra glyph. An index past the last cell gives the size, and a line without ISCII positions maps
// each index to itself.
int to_visual_index(vt_line* l, int i) {
  if (l->num_of_filled_chars == 0) return 0;
  vt_iscii_state* st = state_of(l);
  if (!st || st->size == 0 || !st->has_iscii) return i;
  if (i <= 0) return 0;
  int rest = i;
  for (int k = 0; k < st->size; k++) {
    rest -= st->num_chars_array[k];
    if (rest < 0) return k;
    if (rest == 0) return k + 1;
  }
  return st->size;
}

// A copy of the base character of src alone, in the single form.
void copy_base(vt_char* dst, vt_char* src) {
  vt_char_copy(dst, vt_get_base_char(src));
  dst->ch.attr &= ~cellcore::NEXT;
}

}  // namespace

// --- The table's operations -----------------------------------------------------

extern "C" {

static void* keymap_new(int is_inscript);
static int keymap_destroy(void* keymap);
static size_t keymap_map(void* keymap, unsigned char* dst, size_t dst_len, unsigned char* src,
                         size_t src_len);

// Switching on works only from a line without layout; a line already in this layout is left as it
// is, and one in another layout is refused with 0. Switching off frees the state if it is this
// layout's, leaves another layout alone and returns 1 either way.
static int iscii_switch(vt_line* l, int flag) {
  if (flag) {
    if (l->layout_type == VT_LINE_ISCII) return 1;
    if (l->layout_type != VT_LINE_NO_LAYOUT) return 0;
    // The zeroed state has no positions and no ISCII flag, which the other operations take as
    // nothing to rearrange until the first render.
    auto* st = static_cast<vt_iscii_state*>(std::calloc(1, sizeof(vt_iscii_state)));
    if (!st) return 0;
    l->layout_state = st;
    l->layout_type = VT_LINE_ISCII;
    return 1;
  }
  if (l->layout_type == VT_LINE_ISCII) {
    auto* st = static_cast<vt_iscii_state*>(l->layout_state);
    if (st) {
      std::free(st->num_chars_array);
      std::free(st);
    }
    l->layout_state = nullptr;
    l->layout_type = VT_LINE_NO_LAYOUT;
  }
  return 1;
}

static int iscii_logical_to_visual(vt_line* l, int i) { return to_visual_index(l, i); }

// Expects the row in visual order, one cell per glyph position. The bytes of a whole run are
// gathered first and converted together, then the j-th glyph code goes to the run's j-th cell.
// Returns the number of cells written, at most dst_len.
static unsigned int iscii_shape(vt_char* dst, unsigned int dst_len, vt_char* src,
                                unsigned int src_len) {
  if (src_len == 0 || dst_len == 0) return 0;
  byte_buf bytes, glyphs;
  unsigned int out = 0;
  unsigned int run_start = 0;
  int run_cs = -1;
  // Writes the glyph codes of the run that ends at out into its own cells.
  auto close_run = [&]() {
    if (run_cs < 0 || out == run_start) return;
    glyphs.clear();
    if (convert(run_cs, bytes.data(), bytes.size(), glyphs)) {
      // Surplus glyph codes are dropped so that they never reach the next run's cells; when there
      // are fewer codes than cells, the remaining cells keep their base character.
      size_t k = std::min<size_t>(glyphs.size(), out - run_start);
      for (size_t j = 0; j < k; j++) vt_char_set_code(&dst[run_start + j], glyphs.data()[j]);
    }
    bytes.clear();
  };
  for (unsigned int i = 0; i < src_len && out < dst_len; i++) {
    vt_char* cell = &src[i];
    int cs = vt_char_cs(cell);
    if (!is_iscii(cs)) {
      // Must come before the copy below, since close_run takes out as the end of the run.
      close_run();
      run_cs = -1;
      vt_char_copy(&dst[out++], cell);
      continue;
    }
    if (cs != run_cs) {
      close_run();
      run_cs = cs;
      run_start = out;
    }
    copy_base(&dst[out++], cell);
    // Code 0 marks an extra glyph's cell from iscii_visual: it offers a place for a glyph code but
    // adds no byte. Cells C8, 0, E8 with C8, and DB give the bytes C8 E8 C8 DB, whose four codes
    // fill the four cells.
    if (vt_char_code(cell) != 0) append_cell_bytes(cell, bytes);
  }
  close_run();
  return out;
}

// Returns 1 when copied, 0 when memory runs out, with dst unchanged, and -1 when the copy is not
// needed. In the last case dst itself has been freed and must not be used again.
static int iscii_copy_state(void* dst_p, void* src_p, int drop_needless) {
  auto* dst = static_cast<vt_iscii_state*>(dst_p);
  auto* src = static_cast<vt_iscii_state*>(src_p);
  if (drop_needless && !src->has_iscii) {
    std::free(dst->num_chars_array);
    std::free(dst);
    return -1;
  }
  // An empty state gets a null array, as malloc of zero bytes may return null and would look like
  // a failure.
  if (src->size == 0) {
    std::free(dst->num_chars_array);
    dst->num_chars_array = nullptr;
  } else {
    auto* p = static_cast<uint8_t*>(std::malloc(src->size));
    if (!p) return 0;
    std::memcpy(p, src->num_chars_array, src->size);
    std::free(dst->num_chars_array);
    dst->num_chars_array = p;
  }
  dst->size = src->size;
  dst->has_iscii = src->has_iscii;
  return 1;
}

// Keeps the array for the next layout and leaves has_iscii as it was; the zero size alone makes
// the positions count as absent.
static int iscii_reset(void* state) {
  static_cast<vt_iscii_state*>(state)->size = 0;
  return 1;
}

static int iscii_has_iscii(vt_line* l) {
  vt_iscii_state* st = state_of(l);
  // The size is tested too, because a reset leaves the flag standing.
  return st && st->size != 0 && st->has_iscii ? 1 : 0;
}

// Turns the modified range from cells into glyph positions, laying the row out again first if
// needed. A result of 0 or -1 from layout() is passed on and the range stays as it was.
static int iscii_render(vt_line* l) {
  vt_iscii_state* st = state_of(l);
  if (!st) return 0;
  int b = vt_line_get_beg_of_modified(l);
  // Mapped with the positions of the previous layout, before layout() replaces them.
  if (st->has_iscii) b = to_visual_index(l, b);
  int e;
  if (cellcore::needs_relayout(l)) {
    int r = layout(st, l->chars, l->num_of_filled_chars);
    if (r <= 0) return r;
    // The smaller of the old and new start is taken, so that redrawing covers the change both
    // where it was shown and where it now falls. The end becomes the whole row, since later glyphs
    // may have moved.
    if (st->has_iscii) b = std::min(b, to_visual_index(l, vt_line_get_beg_of_modified(l)));
    e = l->num_of_chars;
  } else {
    e = to_visual_index(l, vt_line_get_end_of_modified(l));
  }
  vt_line_set_modified(l, b, e);
  return 1;
}

// One cell per glyph position.
static int iscii_visual(vt_line* l) {
  vt_iscii_state* st = state_of(l);
  if (!st || st->size == 0 || !st->has_iscii) return 1;
  unsigned int n = l->num_of_filled_chars;
  heap_array<vt_char> mem(n);
  if (!mem) return 0;
  // The row is rewritten in place, so its cells are read from this copy, which also outlives the
  // replacement of l->chars below.
  vt_char* src = __vt_str_init(mem.get(), n);
  vt_str_copy(src, l->chars, n);

  // Extra glyphs can make more positions than the row has cells. If the larger row cannot be
  // allocated the old one stays, and limit cuts off the positions that do not fit.
  if (l->num_of_chars < st->size) {
    vt_char* chars = vt_str_new(st->size);
    if (chars) {
      vt_str_delete(l->chars, l->num_of_chars);
      l->chars = chars;
      l->num_of_chars = st->size;
    }
  }
  unsigned int limit = std::min<unsigned int>(st->size, l->num_of_chars);
  unsigned int s = 0;
  unsigned int out = 0;
  for (; out < limit; out++) {
    vt_char* dst = &l->chars[out];
    unsigned int count = st->num_chars_array[out];
    // An extra glyph borrows the look and charset of the cell before it, which keeps it in the
    // same run for iscii_shape; its code 0 keeps that character from being converted twice.
    if (count == 0) {
      if (s == 0) {
        vt_char_copy(dst, vt_sp_ch());
      } else {
        copy_base(dst, &src[s - 1]);
      }
      vt_char_set_code(dst, 0);
      continue;
    }
    if (s >= n) break;
    vt_char_copy(dst, &src[s++]);
    // The other cells of the position, with their own combining characters, are hung on the first
    // one as combining characters. layout() limits the elements of a position so that they all
    // fit.
    for (unsigned int c = 1; c < count && s < n; c++, s++) {
      vt_char_combine_simple(dst, vt_get_base_char(&src[s]));
      unsigned int num_comb;
      vt_char* comb = vt_get_combining_chars(&src[s], &num_comb);
      for (unsigned int j = 0; j < num_comb; j++) vt_char_combine_simple(dst, &comb[j]);
    }
  }
  l->num_of_filled_chars = static_cast<uint16_t>(out);
  // The cells must be finalised here, as heap_array frees only the memory that holds them.
  vt_str_final(src, n);
  return 1;
}

// Splits the glyph positions into their cells again.
static int iscii_logical(vt_line* l) {
  vt_iscii_state* st = state_of(l);
  if (!st || st->size == 0 || !st->has_iscii) return 1;
  unsigned int n = l->num_of_filled_chars;
  heap_array<vt_char> mem(n);
  if (!mem) return 0;
  vt_char* src = __vt_str_init(mem.get(), n);
  vt_str_copy(src, l->chars, n);

  unsigned int cap = l->num_of_chars;
  unsigned int out = 0;
  unsigned int limit = std::min<unsigned int>(st->size, n);
  for (unsigned int k = 0; k < limit && out < cap; k++) {
    unsigned int count = st->num_chars_array[k];
    // An extra glyph's cell was made by iscii_visual and stands for no cell of the row.
    if (count == 0) continue;
    vt_char* cell = &src[k];
    // Only one cell was placed here, so its combining characters are its own and it is copied
    // whole.
    if (count == 1) {
      vt_char_copy(&l->chars[out++], cell);
      continue;
    }
    vt_char* dst = &l->chars[out];
    copy_base(dst, cell);
    unsigned int num_comb;
    vt_char* comb = vt_get_combining_chars(cell, &num_comb);
    for (unsigned int j = 0; j < num_comb; j++) {
      vt_char e = comb[j];
      e.ch.attr &= ~cellcore::NEXT;
      // Tells the two kinds of elements apart: a true combining character goes back to the cell
      // being built, any other was a cell of its own and starts the next one. A position of count
      // 2 holding E8 with C8 attached becomes the cells E8 and C8 again.
      if (vt_char_is_comb(&e)) {
        vt_char_combine_simple(dst, &e);
      } else if (out + 1 < cap) {
        dst = &l->chars[++out];
        vt_char_copy(dst, &e);
      }
    }
    // out stands on the last cell written for this position, so one step moves past it.
    out++;
  }
  l->num_of_filled_chars = static_cast<uint16_t>(out);
  vt_str_final(src, n);
  return 1;
}

// --- Keyboard maps ----------------------------------------------------------------

struct vt_iscii_keymap {
  // First byte of the key mapped last, 0 after an empty key.
  uint8_t prev_key;
  uint8_t is_inscript;
};

static void* keymap_new(int is_inscript) {
  auto* k = static_cast<vt_iscii_keymap*>(std::calloc(1, sizeof(vt_iscii_keymap)));
  if (!k) return nullptr;
  k->is_inscript = is_inscript ? 1 : 0;
  return k;
}

static int keymap_destroy(void* keymap) {
  std::free(keymap);
  return 1;
}

// Writes the key bytes themselves, as many as fit with a terminating NUL.
static size_t copy_key(unsigned char* dst, size_t dst_len, const unsigned char* src,
                       size_t src_len) {
  // dst_len must be at least 1, or the subtraction would wrap; keymap_map returns early for 0.
  // With room for 2 bytes, the key "12" gives "1" and the NUL.
  size_t n = std::min(src_len, dst_len - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
  return n;
}

// Returns the number of bytes written to dst, not counting a NUL. An unknown key is passed through
// as it is.
static size_t keymap_map(void* keymap, unsigned char* dst, size_t dst_len, unsigned char* src,
                         size_t src_len) {
  auto* k = static_cast<vt_iscii_keymap*>(keymap);
  if (!k || !dst || dst_len == 0) return 0;
  if (!src) src_len = 0;
  const table* t = keyboard_table(k->is_inscript);
  // Without a table the key is copied raw and may fill dst completely, so no NUL is promised here.
  if (!t) {
    size_t n = std::min(src_len, dst_len);
    if (n) std::memcpy(dst, src, n);
    return n;
  }
  char* out = reinterpret_cast<char*>(dst);
  size_t len;
  // In the phonetic map a vowel key after "a" replaces the vowel just typed: the pair is looked up
  // and a backspace is put before its value. "a" gives A4, then "i" gives 08 A6. The test for 0 is
  // needed because strchr also finds the string's terminating NUL.
  if (!k->is_inscript && k->prev_key == 'a' && src_len == 1 && src[0] != 0 &&
      std::strchr("AiIHuUqeEoO", src[0])) {
    const uint8_t two[2] = {'a', src[0]};
    if (const char* v = table_find(t, two, 2)) {
      bl_snprintf(out, dst_len, "\b%s", v);
      // Remembering the second key ends the pair, so another "i" is looked up alone and gives DB.
      k->prev_key = src[0];
      return std::strlen(out);
    }
  }
  if (const char* v = table_find(t, src, src_len)) {
    bl_snprintf(out, dst_len, "%s", v);
    // Measured in the buffer, so a value cut short by dst_len is reported with the length that
    // really fits.
    len = std::strlen(out);
  } else {
    len = copy_key(dst, dst_len, src, src_len);
  }
  k->prev_key = src_len ? src[0] : 0;
  return len;
}

}  // extern "C"
}  // namespace layout_iscii

// The only exported symbol. Each slot is checked against the core's
// function type before it is stored untyped.
#define ISCII_SLOT(type, fn) reinterpret_cast<void*>(static_cast<type>(&layout_iscii::fn))
extern "C" {
// The entries are reached by index, so their order is part of the interface with the core. Entry 0
// is the API tag rather than a function and must not be called.
VT_LAYOUT_ISCII_EXPORT void* vt_layout_iscii_func_table[VT_ISCII_NUM_SLOTS] = {
    reinterpret_cast<void*>(static_cast<uintptr_t>(VT_LAYOUT_API_TAG)),
    ISCII_SLOT(vt_iscii_keymap_new_func_t, keymap_new),
    ISCII_SLOT(vt_iscii_keymap_destroy_func_t, keymap_destroy),
    ISCII_SLOT(vt_iscii_keymap_map_func_t, keymap_map),
    ISCII_SLOT(vt_iscii_switch_func_t, iscii_switch),
    ISCII_SLOT(vt_iscii_logical_to_visual_func_t, iscii_logical_to_visual),
    ISCII_SLOT(vt_iscii_shape_func_t, iscii_shape),
    ISCII_SLOT(vt_layout_copy_state_func_t, iscii_copy_state),
    ISCII_SLOT(vt_layout_reset_state_func_t, iscii_reset),
    ISCII_SLOT(vt_iscii_has_iscii_func_t, iscii_has_iscii),
    ISCII_SLOT(vt_iscii_render_func_t, iscii_render),
    ISCII_SLOT(vt_layout_line_func_t, iscii_visual),
    ISCII_SLOT(vt_layout_line_func_t, iscii_logical),
};
}
