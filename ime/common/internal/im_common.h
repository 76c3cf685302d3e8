// What every input-method plug-in shares, linked in as the static library
// quillon_im_common (header: ime/common/internal/im_common.h, included as
// "im_common.h"):
//
//   - the API check and the module-wide instance count with its first-table
//     rule (im_module);
//   - the im_info builder;
//   - preedit painting, cell by cell (im_paint_preedit, im_clear_preedit);
//   - status-window handling (im_status_set_text, im_status_close) and the
//     focus helpers;
//   - committing: pulling characters from a parser through the terminal
//     converter into commit_bytes (im_commit).
//
// A plug-in's constructor typically reads:
//
//   static imcommon::im_module g_module;
//   ui_im *ime_foo_new(uint64_t magic, int enc, ui_im_export_syms *syms, const char *arg) {
//     if (!imcommon::im_api_is_compatible(magic)) return nullptr;
//     syms = g_module.begin(syms);          // keeps the first live table
//     ... make shared objects when g_module.is_first() ...
//     ... make the instance; on failure release and return nullptr ...
//     g_module.instance_added();
//   }
//   int foo_delete(ui_im *im) {
//     ... release the instance ...
//     unsigned int left = g_module.instance_removed();
//     if (left == 0) ... release shared objects ...
//     return left;
//   }
#ifndef QUILLON_IM_COMMON_H
#define QUILLON_IM_COMMON_H

#include <stddef.h>
#include <stdint.h>

#include <im/ui_im.h>

namespace imcommon {

// 1 when magic equals IM_API_MAGIC over all 64 bits; otherwise reports
// "Incompatible input method API.\n" through bl_error_printf and gives 0.
bool im_api_is_compatible(uint64_t magic);

// Module-wide state shared by a plug-in's instances: the live count and the
// host table taken by the constructor that created the first live instance.
class im_module {
 public:
  // The table to use for this construction: the one kept while instances
  // live, else `syms` (which is then kept).
  ui_im_export_syms *begin(ui_im_export_syms *syms) {
    if (count_ == 0) syms_ = syms;
    return syms_;
  }
  // No instance is alive: shared objects are (re)made by this constructor
  // and must be released by it when it fails.
  bool is_first() const { return count_ == 0; }
  void instance_added() { count_++; }
  // The number still alive; at 0 the caller releases its shared objects
  // and the table is forgotten.
  unsigned int instance_removed() {
    if (count_ > 0) count_--;
    if (count_ == 0) syms_ = nullptr;
    return count_;
  }
  unsigned int count() const { return count_; }
  ui_im_export_syms *syms() const { return syms_; }

 private:
  unsigned int count_ = 0;
  ui_im_export_syms *syms_ = nullptr;
};

// A new im_info with copies of every string, each a separate block from
// the C allocator; null (after freeing what it made) when memory runs out.
// With num_args 0 both arrays are null.
im_info *im_info_new(const char *id, const char *name, uint32_t num_args, const char *const *args,
                     const char *const *readable_args);
// Frees an im_info made as above (hosts do the same).
void im_info_delete(im_info *info);

// What a plug-in shows as preedit.
struct im_preedit_text {
  const ef_char *chars = nullptr;  // characters in their own charsets
  unsigned int count = 0;
  // Characters [highlight_begin, highlight_end) are drawn reversed.
  unsigned int highlight_begin = 0;
  unsigned int highlight_end = 0;
  // Character index of the cursor and of the segment the status window
  // follows; both become cell indexes in the preedit.
  unsigned int cursor = 0;
  unsigned int segment_start = 0;
  const char *annotation = nullptr;  // trailing ASCII, such as " [1/3]", or null
};

// Paints `text` into im->preedit and hands it to paint_preedit:
//   1. cells grow (C allocator) to count + annotation length, capacity set,
//      vt_str_init on all of them (cells of the previous painting are
//      released first through vt_str_final when the host table has it);
//   2. the flag word is unicode_policy | (2 on a UTF-8 terminal, else 1);
//   3. each character goes through host_to_internal_char (default charset
//      US_ASCII) and is skipped unless the result is > 0; it is full width
//      by its property, by a charset low byte in 0x80..0x9F or by a charset
//      in 0x1E0..0x1FF; a combining character is first offered to
//      vt_char_combine on the previous cell and takes a cell of its own only
//      when that fails;
//   4. cells are written with vt_char_set, underline style 1, colours
//      496/497, reversed inside the highlighted range;
//   5. the annotation follows one US_ASCII byte per cell;
//   6. paint_preedit(cells, used, cursor).
// With no characters and no annotation it clears the preedit. 0 when the
// cells cannot be allocated (the old preedit stays), else 1.
int im_paint_preedit(ui_im *im, const ui_im_export_syms *syms, int term_encoding,
                     const im_preedit_text &text);
// Erases the preedit: used 0 and paint_preedit with 0 cells.
void im_clear_preedit(ui_im *im);

// How a status window is placed.
enum class im_status_spot {
  preedit_segment,  // query_spot at the preedit's segment_start; an
                    // existing window is shown and moved there
  fixed             // query_spot with no cells and index 0; an existing
                    // window stays where it is (keyboard layouts)
};

// Shows NUL-terminated `text` (bytes `parser` reads) in im->status_window,
// creating the window with host_status_window_new at the spot when there is
// none. An empty text closes the window. 0 when the window cannot be made.
int im_status_set_text(ui_im *im, const ui_im_export_syms *syms, ef_parser *parser,
                       const unsigned char *text, im_status_spot spot);
// Closes im->status_window if there is one and clears the field.
void im_status_close(ui_im *im);

// focus_in / focus_out of a window field; nothing when it is null.
void im_status_show(ui_im *im, bool show);
void im_candidate_show(ui_im *im, bool show);

// Converts everything `parser` yields (after its set_input) with `conv`
// (after its init) into pieces of at most 10 bytes and hands each piece to
// commit_bytes; stops when the parser is at its end or a piece comes out
// empty. Returns the number of bytes committed.
size_t im_commit(ui_im *im, ef_conv *conv, ef_parser *parser);

// The characters a commit could not send because the terminal encoding
// cannot hold them: how many, and the first.
struct im_lost {
  unsigned count;
  ef_char first;
};

// Puts the hook that counts such characters on `conv`, unless the host set
// an illegal_char hook of its own (then nothing is counted).
void im_count_lost(ef_conv *conv);

// im_commit, and in *lost what the counting hook saw during it (instances
// commit one at a time, so one record serves the plug-in).
size_t im_commit(ui_im *im, ef_conv *conv, ef_parser *parser, im_lost *lost);

}  // namespace imcommon

#endif
