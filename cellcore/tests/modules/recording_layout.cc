// A stand-in layout plug-in for the core's tests: it exports a function
// table under the real name, records every call it receives, and decides
// its render results from the cells (Hebrew/Arabic codes are right-to-left,
// ISCII charsets are Indic text). Built once as layout_bidi (RECORD_BIDI)
// and once as layout_iscii.
#include <cellcore/vt_layout.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Shared by all calls on all lines until test_layout_clear_log empties it; each entry ends with
// ';'.
std::string call_log;

void record(const char* fmt, int a = 0, int b = 0) {
  char buf[128];
  std::snprintf(buf, sizeof(buf), fmt, a, b);
  call_log += buf;
  call_log += ';';
}

// Allocated zeroed by do_switch and owned by the line through layout_state. It holds no pointers,
// so copy_state can assign it whole.
struct state {
  int has_text;  // right-to-left text (bidi) or ISCII text (iscii)
  int size;
};

#ifdef RECORD_BIDI
constexpr int kType = VT_LINE_BIDI;
#define NAME "bidi"
#else
constexpr int kType = VT_LINE_ISCII;
#define NAME "iscii"
#endif

// The type check must come before the cast, as another layout may own layout_state; callers have
// to handle null.
state* state_of(vt_line* line) {
  return line->layout_type == kType ? static_cast<state*>(line->layout_state) : nullptr;
}

[[maybe_unused]] bool is_rtl_code(uint32_t code) { return code >= 0x0590 && code <= 0x08FF; }
bool is_iscii_cs(int cs) { return cs >= ISCII_ASSAMESE && cs <= ISCII_ASSAMESE + 10; }

// Switching on twice keeps the existing state, and a line held by another layout is refused with
// 0. Switching off leaves another layout's state untouched and still returns 1.
int do_switch(vt_line* line, int flag) {
  record(NAME ".switch(%d)", flag);
  if (flag) {
    if (line->layout_type == kType) return 1;
    if (line->layout_type != VT_LINE_NO_LAYOUT) return 0;
    auto* st = static_cast<state*>(std::calloc(1, sizeof(state)));
    if (!st) return 0;
    line->layout_state = st;
    line->layout_type = kType;
    return 1;
  }
  if (line->layout_type == kType) {
    std::free(line->layout_state);
    line->layout_state = nullptr;
    line->layout_type = VT_LINE_NO_LAYOUT;
  }
  return 1;
}

int copy_state(void* dst, void* src, int drop_needless) {
  record(NAME ".copy(%d)", drop_needless);
  auto* d = static_cast<state*>(dst);
  auto* s = static_cast<state*>(src);
  // With drop_needless set, a source without text frees the destination, so after -1 the caller
  // must not use dst again.
  if (drop_needless && !s->has_text) {
    std::free(d);
    return -1;
  }
  *d = *s;
  return 1;
}

int reset_state(void* st) {
  record(NAME ".reset");
  // Only size is cleared; has_text keeps its value until a render sets it again. With size 0 the
  // index mappings return their input.
  static_cast<state*>(st)->size = 0;
  return 1;
}

int visual(vt_line* line) {
  record(NAME ".visual");
  return 1;
}

int logical(vt_line* line) {
  record(NAME ".logical");
  state* st = state_of(line);
  return st && st->has_text ? 1 : 0;
}

#ifdef RECORD_BIDI
int logical_to_visual(vt_line* line, int i, int* meet_pos) {
  record("bidi.l2v(%d)", i);
  state* st = state_of(line);
  // Mirrors the index within the rendered cells: with size 4, cell 0 maps to 3 and cell 1 to 2. An
  // index at or past size maps to itself. The formula is its own inverse, so visual_to_logical
  // uses it too.
  return st && st->has_text && i < st->size ? st->size - 1 - i : i;
}

int visual_to_logical(vt_line* line, int v) {
  record("bidi.v2l(%d)", v);
  state* st = state_of(line);
  return st && st->has_text && v < st->size ? st->size - 1 - v : v;
}

int copy_logical_str(vt_line* line, vt_char* dst, int beg, unsigned int len) {
  record("bidi.copy_logical_str(%d,%d)", beg, static_cast<int>(len));
  return 0;
}

int is_rtl(vt_line* line) {
  // Unlike its neighbours this leaves no entry in the log.
  state* st = state_of(line);
  return st ? st->has_text : 0;
}

int is_rtl_char(uint32_t code) { return is_rtl_code(code); }

int render(vt_line* line, int bidi_mode, const char* separators) {
  record("bidi.render(%d)", bidi_mode);
  state* st = state_of(line);
  if (!st) return 0;
  // Without a pending relayout the state from the last render stays valid, so the cells are not
  // scanned.
  if (line->is_modified != VT_LINE_MODIFIED_RELAYOUT) return 1;
  bool rtl = bidi_mode == VT_BIDI_RTL;
  for (int i = 0; i < line->num_of_filled_chars; i++) {
    // Returns before has_text and size are written, so the state of the previous render survives a
    // -2.
    if (is_iscii_cs(vt_char_cs(&line->chars[i]))) return -2;
    if (is_rtl_code(vt_char_code(&line->chars[i]))) rtl = true;
  }
  st->has_text = rtl;
  st->size = rtl ? line->num_of_filled_chars : 0;
  if (!rtl) return -1;
  // Mirroring can move any cell, so the whole filled row is marked for redrawing.
  vt_line_set_modified(line, 0, vt_line_end_char_index(line));
  return 1;
}
#else
int logical_to_visual(vt_line* line, int i) {
  record("iscii.l2v(%d)", i);
  return i;
}

int render(vt_line* line) {
  record("iscii.render");
  state* st = state_of(line);
  if (!st) return 0;
  if (line->is_modified != VT_LINE_MODIFIED_RELAYOUT) return 1;
  bool iscii = false;
  bool ucs = false;
  for (int i = 0; i < line->num_of_filled_chars; i++) {
    int cs = vt_char_cs(&line->chars[i]);
    if (is_iscii_cs(cs)) iscii = true;
    if (cs == ISO10646_UCS4) ucs = true;
  }
  st->has_text = iscii;
  st->size = iscii ? line->num_of_filled_chars : 0;
  // -1 needs a Unicode cell and no ISCII cell; a row with neither kind gives 1 with has_text 0.
  return !iscii && ucs ? -1 : 1;
}
#endif

}  // namespace

extern "C" {

// The pointer is good only until the next recorded call or clear, so a caller that needs the text
// longer must copy it.
__attribute__((visibility("default"))) const char* test_layout_log(void) {
  return call_log.c_str();
}
__attribute__((visibility("default"))) void test_layout_clear_log(void) { call_log.clear(); }

#define SLOT(f) reinterpret_cast<void*>(&f)

#ifdef RECORD_BIDI
// Functions are found by position alone, after the API tag in slot 0, so entries must not be
// reordered; null marks a slot this module does not fill.
__attribute__((visibility("default"))) void* vt_layout_bidi_func_table[VT_BIDI_NUM_SLOTS] = {
    reinterpret_cast<void*>(static_cast<uintptr_t>(VT_LAYOUT_API_TAG)),
    SLOT(do_switch),
    SLOT(logical_to_visual),
    SLOT(visual_to_logical),
    SLOT(copy_logical_str),
    SLOT(is_rtl),
    nullptr,
    nullptr,
    SLOT(is_rtl_char),
    SLOT(copy_state),
    SLOT(reset_state),
    nullptr,
    SLOT(render),
    SLOT(visual),
    SLOT(logical)};
#else
// The slot order differs from the bidi table: do_switch is in slot 4 here but in slot 1 there.
__attribute__((visibility("default"))) void* vt_layout_iscii_func_table[VT_ISCII_NUM_SLOTS] = {
    reinterpret_cast<void*>(static_cast<uintptr_t>(VT_LAYOUT_API_TAG)),
    nullptr,
    nullptr,
    nullptr,
    SLOT(do_switch),
    SLOT(logical_to_visual),
    nullptr,
    SLOT(copy_state),
    SLOT(reset_state),
    nullptr,
    SLOT(render),
    SLOT(visual),
    SLOT(logical)};
#endif

}  // extern "C"
