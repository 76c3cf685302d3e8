// Loading the layout plug-ins, and a row's layout state: switching among
// none, bidirectional, Indic and OpenType, the render / visual / logical
// cycle, index conversion and copying the state with the row.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_ot_layout.h>
#include <ombu/bl_debug.h>
#include <ombu/bl_dl.h>

#include <cerrno>
#include <cstring>

#include "cell_bits.h"
#include "layout_internal.h"
#include "module_dirs.h"
#include "scratch.h"

using namespace cellcore;

namespace {

// Gives a row one of three layouts, or none, and moves its cells between logical and visual order.
// The bidirectional and Indic layouts live in plug-ins whose functions are fetched through
// load_slot, while OpenType is handled here on vt_ot_layout_state. A row's layout_type and
// layout_state must change together, because the type decides which code reads the state.
// vt_line_ctl_render computes the state and may move the row to another layout; vt_line_ctl_visual
// and vt_line_ctl_logical then rearrange the cells by that state.
struct plugin {
  const char* name;
  const char* symbol;
  const char* not_loaded;
  const char* incompatible;
  int num_of_slots;
  bool tried;
  void** table;
};

plugin bidi_plugin = {"layout_bidi",
                      "vt_layout_bidi_func_table",
                      "BiDi: Could not load.\n",
                      "Incompatible BiDi rendering API.\n",
                      VT_BIDI_NUM_SLOTS,
                      false,
                      nullptr};
plugin iscii_plugin = {"layout_iscii",
                       "vt_layout_iscii_func_table",
                       "iscii: Could not load.\n",
                       "Incompatible indic rendering API.\n",
                       VT_ISCII_NUM_SLOTS,
                       false,
                       nullptr};

void* load_slot(plugin& pl, int index) {
  if (!pl.tried) {
    // Set before the attempt, so a plug-in that is absent or does not match is tried and reported
    // once; later calls just return null.
    pl.tried = true;
    bl_dl_handle_t handle = open_module(pl.name);
    if (!handle) {
      // The fixed first line, then which module and where it was looked for;
      // what the failed opens left in errno is no cause worth showing.
      errno = 0;
      bl_error_printf("%sThe plug-in %s could not be loaded (tried %s).\n", pl.not_loaded, pl.name,
                      tried_dirs_text().c_str());
      return nullptr;
    }
    auto** table = static_cast<void**>(bl_dl_func_symbol(handle, pl.symbol));
    // Slot 0 holds the API tag, not a function. It is checked before a slot is handed out, since a
    // table of another API could have different functions at the same positions.
    if (!table || reinterpret_cast<uintptr_t>(table[0]) != VT_LAYOUT_API_TAG) {
      bl_dl_close(handle);
      bl_error_printf("%s", pl.incompatible);
      return nullptr;
    }
    pl.table = table;  // the module stays open for the life of the process
  }
  // Also reached after an earlier failure, so callers need only test for null.
  if (!pl.table || index < 0 || index >= pl.num_of_slots) return nullptr;
  return pl.table[index];
}

template <typename F>
F bidi_func(int slot) {
  return reinterpret_cast<F>(load_slot(bidi_plugin, slot));
}
template <typename F>
F iscii_func(int slot) {
  return reinterpret_cast<F>(load_slot(iscii_plugin, slot));
}

// Valid only while layout_type is VT_LINE_OT_LAYOUT, as the other layouts keep their states behind
// the same pointer.
inline vt_ot_layout_state* ot_state(vt_line* line) {
  return static_cast<vt_ot_layout_state*>(line->layout_state);
}

// Switching to the current setting succeeds and does nothing. Switching on is refused while
// another layout is active, because overwriting layout_state would lose that layout's state;
// switch_off_current has to come first.
bool ot_switch(vt_line* line, bool on) {
  if (on) {
    if (line->layout_type == VT_LINE_OT_LAYOUT) return true;
    if (line->layout_type != VT_LINE_NO_LAYOUT) return false;
    vt_ot_layout_state* st = vt_ot_layout_new();
    if (!st) return false;
    line->layout_state = st;
    line->layout_type = VT_LINE_OT_LAYOUT;
    return true;
  }
  if (line->layout_type == VT_LINE_OT_LAYOUT) {
    vt_ot_layout_delete(ot_state(line));
    line->layout_state = nullptr;
    line->layout_type = VT_LINE_NO_LAYOUT;
  }
  return true;
}

bool bidi_switch(vt_line* line, int flag) {
  auto f = bidi_func<vt_bidi_switch_func_t>(VT_BIDI_SWITCH);
  return f && f(line, flag);
}

bool iscii_switch(vt_line* line, int flag) {
  auto f = iscii_func<vt_iscii_switch_func_t>(VT_ISCII_SWITCH);
  return f && f(line, flag);
}

void switch_off_current(vt_line* line) {
  switch (line->layout_type) {
    case VT_LINE_BIDI:
      bidi_switch(line, 0);
      break;
    case VT_LINE_ISCII:
      iscii_switch(line, 0);
      break;
    case VT_LINE_OT_LAYOUT:
      ot_switch(line, false);
      break;
    default:
      break;
  }
}

// A plug-in that cannot be had gives 0, like a failed render. Negative results ask for another
// layout, and vt_line_ctl_render acts on them.
int bidi_render(vt_line* line, int bidi_mode, const char* separators) {
  auto f = bidi_func<vt_bidi_render_func_t>(VT_BIDI_RENDER);
  return f ? f(line, bidi_mode, separators) : 0;
}

int iscii_render(vt_line* line) {
  auto f = iscii_func<vt_iscii_render_func_t>(VT_ISCII_RENDER);
  return f ? f(line) : 0;
}

int ot_render(vt_line* line, void* term) {
  vt_ot_layout_state* st = ot_state(line);
  int n = line->num_of_filled_chars;
  // Mapped through the previous state, before vt_ot_layout replaces it, because the last visual
  // order was built from that one.
  int b = n > 0 ? ot_layout_logical_to_visual(st, vt_line_get_beg_of_modified(line)) : 0;
  if (line->is_modified == VT_LINE_MODIFIED_RELAYOUT) {
    st->term = term;
    int r = vt_ot_layout(st, line->chars, static_cast<unsigned int>(n));
    // 0 is a failure, while -1 and -2 send the caller to the bidirectional or Indic layout. The
    // row's changed range is left as it was in these cases.
    if (r <= 0) return r;
    if (st->substituted) {
      // The first changed cell can land further left in the new order, so the smaller start is
      // used: 5 in the old order and 3 in the new one mark the row from 3.
      int b2 = ot_layout_logical_to_visual(st, vt_line_get_beg_of_modified(line));
      if (b2 < b) b = b2;
    }
    if (b <= line->num_of_chars) vt_line_set_modified(line, b, line->num_of_chars);
    return 1;
  }
  // Without a relayout the state still fits the cells, so only the ends of the changed range are
  // turned into visual positions.
  int e = n > 0 ? ot_layout_logical_to_visual(st, vt_line_get_end_of_modified(line)) : 0;
  if (e >= b) vt_line_set_modified(line, b, e);
  return 1;
}

// Moves the line to the bidirectional (iscii false) or Indic layout and
// returns that layout's render result as it stands.
int switch_to(vt_line* line, bool iscii, int bidi_mode, const char* separators) {
  // The target plug-in is looked up before the current layout is dropped, so when it cannot be had
  // the row keeps its layout. After this line a failed switch can leave the row with none.
  if (iscii ? !iscii_func<void*>(VT_ISCII_SWITCH) : !bidi_func<void*>(VT_BIDI_SWITCH)) return 0;
  switch_off_current(line);
  if (!(iscii ? iscii_switch(line, 1) : bidi_switch(line, 1))) return 0;
  return iscii ? iscii_render(line) : bidi_render(line, bidi_mode, separators);
}

// After the bidirectional or Indic render found nothing for itself: try
// OpenType, falling back to bidirectional when that finds right-to-left text.
int retry_with_ot(vt_line* line, int bidi_mode, const char* separators, void* term) {
  switch_off_current(line);
  if (!ot_switch(line, true)) return 0;
  // Only -1 leads on to the bidirectional layout. Both 0 and -2 return 1 with the row still in
  // OpenType, which ends the switching here.
  if (ot_render(line, term) != -1) return 1;
  return switch_to(line, false, bidi_mode, separators);
}

// OpenType visual order: one cell per glyph position.
int ot_visual(vt_line* line) {
  vt_ot_layout_state* st = ot_state(line);
  if (st->size == 0 || !st->substituted) return 1;
  unsigned int n = line->num_of_filled_chars;
  scratch<vt_char, 256> mem(n);
  if (!mem) return 0;
  vt_char* src = __vt_str_init(mem.get(), n);
  // The row is rewritten in place, so the loop reads from a deep copy. The copies own their
  // combining arrays, which vt_str_final frees at the end.
  vt_str_copy(src, line->chars, n);

  // There can be more glyph positions than cells in the row. If the larger array cannot be
  // allocated, the old one stays and limit cuts the output to its size.
  if (line->num_of_chars < st->size) {
    vt_char* chars = vt_str_new(st->size);
    if (chars) {
      vt_str_delete(line->chars, line->num_of_chars);
      line->chars = chars;
      line->num_of_chars = st->size;
    }
  }
  unsigned int limit = st->size < line->num_of_chars ? st->size : line->num_of_chars;
  // s counts the logical cells taken and out the glyph positions written. With counts 2, 0, 1 over
  // cells a, b, c, position 0 gets a with b combined, position 1 a null cell in b's style and
  // position 2 gets c.
  unsigned int s = 0;
  unsigned int out = 0;
  for (; out < limit; out++) {
    vt_char* dst = &line->chars[out];
    unsigned int count = st->num_chars_array[out];
    if (count == 0) {
      if (s == 0) {
        vt_char_copy(dst, vt_sp_ch());
      } else {
        vt_char_copy(dst, vt_get_base_char(&src[s - 1]));
        dst->ch.attr &= ~NEXT;
      }
      // Keeps the attributes and colours copied above but not the character, which would otherwise
      // appear twice.
      vt_char_set_code(dst, 0);
      continue;
    }
    if (s >= n) break;
    vt_char_copy(dst, &src[s++]);
    for (unsigned int c = 1; c < count && s < n; c++, s++) {
      // vt_char_combine_simple takes single-form cells only, so a merged cell's base and combining
      // characters are added one by one.
      vt_char_combine_simple(dst, vt_get_base_char(&src[s]));
      unsigned int num_comb;
      vt_char* comb = vt_get_combining_chars(&src[s], &num_comb);
      for (unsigned int j = 0; j < num_comb; j++) vt_char_combine_simple(dst, &comb[j]);
    }
  }
  line->num_of_filled_chars = static_cast<uint16_t>(out);
  vt_str_final(src, n);
  return 1;
}

// Works for area cells as well, whose index survives vt_char_set_cs.
inline void ucs4_from_positioned(vt_char* e) {
  if (vt_char_cs(e) == VT_CS_UCS4_POSITIONED) vt_char_set_cs(e, ISO10646_UCS4);
}

// OpenType logical order: splits the glyph positions into their cells again.
int ot_logical(vt_line* line) {
  vt_ot_layout_state* st = ot_state(line);
  if (st->size == 0 || !st->substituted) return 1;
  unsigned int n = line->num_of_filled_chars;
  scratch<vt_char, 256> mem(n);
  if (!mem) return 0;
  vt_char* src = __vt_str_init(mem.get(), n);
  vt_str_copy(src, line->chars, n);

  unsigned int cap = line->num_of_chars;
  unsigned int out = 0;
  unsigned int limit = st->size < n ? st->size : n;
  for (unsigned int k = 0; k < limit && out < cap; k++) {
    unsigned int count = st->num_chars_array[k];
    // An extra glyph position stands for no logical cell, so it is dropped.
    if (count == 0) continue;
    vt_char* cell = &src[k];
    // A position of one cell is copied whole, so its combining elements stay attached even if they
    // lack COMB. Only merged positions are taken apart below.
    if (count == 1) {
      vt_char_copy(&line->chars[out], cell);
      ucs4_from_positioned(vt_get_base_char(&line->chars[out]));
      out++;
      continue;
    }
    vt_char* dst = &line->chars[out];
    vt_char_copy(dst, vt_get_base_char(cell));
    dst->ch.attr &= ~NEXT;
    ucs4_from_positioned(dst);
    unsigned int num_comb;
    vt_char* comb = vt_get_combining_chars(cell, &num_comb);
    for (unsigned int j = 0; j < num_comb; j++) {
      // Elements of a chain are single-form and own nothing, so a plain assignment is enough.
      vt_char e = comb[j];
      e.ch.attr &= ~NEXT;
      ucs4_from_positioned(&e);
      // COMB tells a real combining character from a cell that was merged in: the first joins the
      // current cell, the second starts the next one. Position 0 of the a, b, c example gives back
      // a and then b.
      if (vt_char_is_comb(&e)) {
        vt_char_combine_simple(dst, &e);
      } else if (out + 1 < cap) {
        dst = &line->chars[++out];
        vt_char_copy(dst, &e);
      }
    }
    out++;
  }
  line->num_of_filled_chars = static_cast<uint16_t>(out);
  vt_str_final(src, n);
  return 1;
}

}  // namespace

namespace cellcore {

void layout_release(vt_line* line) { switch_off_current(line); }

// Unlike layout_release, this keeps the row in its layout and resets only the state.
void layout_reset(vt_line* line) {
  switch (line->layout_type) {
    case VT_LINE_BIDI: {
      auto f = bidi_func<vt_layout_reset_state_func_t>(VT_BIDI_RESET_STATE);
      if (f) f(line->layout_state);
      break;
    }
    case VT_LINE_ISCII: {
      auto f = iscii_func<vt_layout_reset_state_func_t>(VT_ISCII_RESET_STATE);
      if (f) f(line->layout_state);
      break;
    }
    case VT_LINE_OT_LAYOUT:
      vt_ot_layout_reset(ot_state(line));
      break;
    default:
      break;
  }
}

void layout_copy(vt_line* dst, vt_line* src, bool drop_needless) {
  // A state describes all of the source's filled cells. If they exceed dst's capacity the state is
  // not copied, although dst is still asked to take the same layout.
  const bool fits = src->num_of_filled_chars <= dst->num_of_chars;

  // The bidirectional and Indic states are copied by their plug-ins.
  struct plugin_kind {
    int type;
    bool iscii;
    int copy_slot;
  };
  const plugin_kind kinds[] = {{VT_LINE_BIDI, false, VT_BIDI_COPY_STATE},
                               {VT_LINE_ISCII, true, VT_ISCII_COPY_STATE}};
  for (const plugin_kind& k : kinds) {
    if (src->layout_type == k.type) {
      bool ready =
          dst->layout_type == k.type || (k.iscii ? iscii_switch(dst, 1) : bidi_switch(dst, 1));
      if (ready && fits) {
        auto copy = reinterpret_cast<vt_layout_copy_state_func_t>(
            k.iscii ? load_slot(iscii_plugin, k.copy_slot) : load_slot(bidi_plugin, k.copy_slot));
        // On -1 dst's state is treated as gone, so the fields are cleared directly and the plug-in
        // is not asked to switch it off.
        if (copy && copy(dst->layout_state, src->layout_state, drop_needless) == -1) {
          dst->layout_type = VT_LINE_NO_LAYOUT;
          dst->layout_state = nullptr;
        }
      }
    } else if (dst->layout_type == k.type) {
      k.iscii ? iscii_switch(dst, 0) : bidi_switch(dst, 0);
    }
  }

  if (src->layout_type == VT_LINE_OT_LAYOUT) {
    // Comes after the loop, which has switched off a bidirectional or Indic layout on dst;
    // ot_switch would refuse the row otherwise.
    if (!ot_switch(dst, true)) return;
    // -1 means that dst's state was freed because src needed no substitution. Calling ot_switch
    // here would free it a second time.
    if (fits && vt_ot_layout_copy(ot_state(dst), ot_state(src), drop_needless) == -1) {
      dst->layout_type = VT_LINE_NO_LAYOUT;
      dst->layout_state = nullptr;
    }
  } else if (dst->layout_type == VT_LINE_OT_LAYOUT) {
    ot_switch(dst, false);
  }
}

}  // namespace cellcore

extern "C" {

VT_EXPORT void* vt_load_layout_bidi_func(int index) { return load_slot(bidi_plugin, index); }

VT_EXPORT void* vt_load_layout_iscii_func(int index) { return load_slot(iscii_plugin, index); }

VT_EXPORT int vt_line_ctl_render(vt_line* line, int bidi_mode, const char* separators, void* term) {
  if (line->layout_type == VT_LINE_NO_LAYOUT) {
    // OpenType is tried first, but only with a term to pass to the font function, then
    // bidirectional, then Indic. The first that switches on picks the case below.
    if (!(term && ot_switch(line, true)) && !bidi_switch(line, 1) && !iscii_switch(line, 1)) {
      return 0;
    }
  }
  int r;
  switch (line->layout_type) {
    case VT_LINE_OT_LAYOUT:
      if (!term) return switch_to(line, false, bidi_mode, separators);
      r = ot_render(line, term);
      if (r >= 0) return r;
      // -1 stands for right-to-left text and -2 for ISCII text, so r <= -2 selects the Indic
      // layout. The result of that render is returned as it is and may be negative too.
      return switch_to(line, r <= -2, bidi_mode, separators);
    case VT_LINE_BIDI:
      r = bidi_render(line, bidi_mode, separators);
      if (r >= 0) return r;
      if (r == -1) {
        // OpenType cannot be tried without a term, so the row stays bidirectional and counts as
        // rendered.
        if (!term) return 1;
        return retry_with_ot(line, bidi_mode, separators, term);
      }
      return switch_to(line, true, bidi_mode, separators);
    case VT_LINE_ISCII:
      r = iscii_render(line);
      if (r >= 0) return r;
      // Without a term the bidirectional layout is the only one left to try.
      if (!term) return switch_to(line, false, bidi_mode, separators);
      return retry_with_ot(line, bidi_mode, separators, term);
    default:
      return 0;
  }
}

// Gives 0 for a row without a layout, and also when the plug-in's function cannot be had; the
// cells are not moved in either case.
VT_EXPORT int vt_line_ctl_visual(vt_line* line) {
  switch (line->layout_type) {
    case VT_LINE_BIDI: {
      auto f = bidi_func<vt_layout_line_func_t>(VT_BIDI_VISUAL);
      return f ? f(line) : 0;
    }
    case VT_LINE_ISCII: {
      auto f = iscii_func<vt_layout_line_func_t>(VT_ISCII_VISUAL);
      return f ? f(line) : 0;
    }
    case VT_LINE_OT_LAYOUT:
      return ot_visual(line);
    default:
      return 0;
  }
}

VT_EXPORT int vt_line_ctl_logical(vt_line* line) {
  switch (line->layout_type) {
    case VT_LINE_BIDI: {
      auto f = bidi_func<vt_layout_line_func_t>(VT_BIDI_LOGICAL);
      return f ? f(line) : 0;
    }
    case VT_LINE_ISCII: {
      auto f = iscii_func<vt_layout_line_func_t>(VT_ISCII_LOGICAL);
      return f ? f(line) : 0;
    }
    case VT_LINE_OT_LAYOUT:
      return ot_logical(line);
    default:
      return 0;
  }
}

VT_EXPORT int vt_line_unuse_ctl(vt_line* line) {
  switch (line->layout_type) {
    case VT_LINE_BIDI:
      // Tested before the row is touched, so without the plug-in both the layout and the change
      // marks stay as they are.
      if (!bidi_func<void*>(VT_BIDI_SWITCH)) return 0;
      break;
    case VT_LINE_ISCII:
      if (!iscii_func<void*>(VT_ISCII_SWITCH)) return 0;
      break;
    case VT_LINE_OT_LAYOUT:
      break;
    default:
      return 0;
  }
  vt_line_set_modified_all(line);
  // Written after vt_line_set_modified_all, so that the relayout value is the one that remains.
  line->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  switch (line->layout_type) {
    case VT_LINE_BIDI:
      return bidi_switch(line, 0) ? 1 : 0;
    case VT_LINE_ISCII:
      return iscii_switch(line, 0) ? 1 : 0;
    default:
      return ot_switch(line, false) ? 1 : 0;
  }
}

VT_EXPORT int vt_line_is_rtl(vt_line* line) {
  if (line->layout_type != VT_LINE_BIDI) return 0;
  auto f = bidi_func<vt_bidi_is_rtl_func_t>(VT_BIDI_IS_RTL);
  return f ? f(line) : 0;
}

// meet_pos is handed only to the bidirectional plug-in; in the other cases it keeps the caller's
// value. An index that no layout function can convert comes back unchanged.
VT_EXPORT int vt_line_convert_logical_char_index_to_visual(vt_line* line, int char_index,
                                                           int* meet_pos) {
  switch (line->layout_type) {
    case VT_LINE_OT_LAYOUT:
      if (line->num_of_filled_chars == 0) return 0;
      return ot_layout_logical_to_visual(ot_state(line), char_index);
    case VT_LINE_BIDI: {
      auto f = bidi_func<vt_bidi_logical_to_visual_func_t>(VT_BIDI_LOGICAL_TO_VISUAL);
      return f ? f(line, char_index, meet_pos) : char_index;
    }
    case VT_LINE_ISCII: {
      auto f = iscii_func<vt_iscii_logical_to_visual_func_t>(VT_ISCII_LOGICAL_TO_VISUAL);
      return f ? f(line, char_index) : char_index;
    }
    default:
      return char_index;
  }
}

VT_EXPORT int vt_line_convert_visual_char_index_to_logical(vt_line* line, int char_index) {
  if (line->layout_type != VT_LINE_BIDI) return char_index;
  auto f = bidi_func<vt_bidi_visual_to_logical_func_t>(VT_BIDI_VISUAL_TO_LOGICAL);
  return f ? f(line, char_index) : char_index;
}

VT_EXPORT int vt_line_beg_char_index_regarding_rtl(vt_line* line) {
  if (line->layout_type != VT_LINE_BIDI || !vt_line_is_rtl(line)) return 0;
  vt_char* sp = vt_sp_ch();
  for (int i = 0; i < line->num_of_filled_chars; i++) {
    // Whole cells are compared with the shared space, so a blank with other colours or attributes
    // ends the scan. A row holding nothing but such spaces gives 0.
    if (!vt_char_equal(&line->chars[i], sp)) return i;
  }
  return 0;
}

// A bidirectional row is first offered to its plug-in; if that gives 0, the cells are copied in
// the order they are stored. The length is then cut to the row's capacity, not its filled cells:
// with 80 cells, beg 70 and len 20 copy 10.
VT_EXPORT int vt_line_copy_logical_str(vt_line* line, vt_char* dst, int beg, unsigned int len) {
  if (line->layout_type == VT_LINE_BIDI) {
    auto f = bidi_func<vt_bidi_copy_logical_str_func_t>(VT_BIDI_COPY_LOGICAL_STR);
    if (f && f(line, dst, beg, len)) return 1;
  }
  // Never read past the row's cells.
  if (beg < 0 || beg >= line->num_of_chars) return 0;
  if (len > static_cast<unsigned int>(line->num_of_chars - beg)) {
    len = static_cast<unsigned int>(line->num_of_chars - beg);
  }
  return vt_str_copy(dst, line->chars + beg, len);
}

}  // extern "C"
