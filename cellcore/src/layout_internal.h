// Hooks between the row editing code and the row layout code.
#pragma once
#include <cellcore/vt_line.h>
#include <cellcore/vt_ot_layout.h>

namespace cellcore {

// Switches the current layout off and frees its state.
void layout_release(vt_line* line);
// Empties the current layout state, keeping it.
void layout_reset(vt_line* line);
// Makes dst's layout state follow src's after the cells were copied.
void layout_copy(vt_line* dst, vt_line* src, bool drop_needless);
// Glyph position of logical cell i under an OpenType state.
int ot_layout_logical_to_visual(const vt_ot_layout_state* state, int i);

}  // namespace cellcore
