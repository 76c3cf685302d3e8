// The screen model: a ring of rows scrolled by moving the index of row 0.
#include <cellcore/vt_model.h>
#include <ombu/bl_mem.h>

extern "C" {

// Holds the screen's rows in one array used as a ring, so scrolling moves beg_row and copies no
// cells. Other code should reach rows through vt_model_get_line, which maps a screen row to its
// place in the array. A failed init can leave rows allocated, and vt_model_final is what frees
// them. Resizing builds a new array with row 0 first and releases the old one.
VT_EXPORT int vt_model_init(vt_model* model, unsigned int num_of_cols, unsigned int num_of_rows) {
  model->lines = nullptr;
  model->num_of_cols = 0;
  model->num_of_rows = 0;
  model->beg_row = 0;
  if (num_of_cols == 0 || num_of_rows == 0 || num_of_cols > 0xFFFF || num_of_rows > 0xFFFF) {
    return 0;
  }
  model->num_of_cols = static_cast<uint16_t>(num_of_cols);
  model->num_of_rows = static_cast<uint16_t>(num_of_rows);
  model->lines = static_cast<vt_line*>(bl_calloc(num_of_rows, sizeof(vt_line)));
  if (!model->lines) return 0;
  for (unsigned int i = 0; i < num_of_rows; i++) {
    if (!vt_line_init(&model->lines[i], num_of_cols)) return 0;
  }
  return 1;
}

VT_EXPORT int vt_model_final(vt_model* model) {
  // The null check makes a second call do nothing.
  if (!model->lines) return 1;
  for (unsigned int i = 0; i < model->num_of_rows; i++) vt_line_final(&model->lines[i]);
  bl_free(model->lines);
  model->lines = nullptr;
  return 1;
}

VT_EXPORT int vt_model_reset(vt_model* model) {
  for (unsigned int i = 0; i < model->num_of_rows; i++) {
    vt_line_reset(&model->lines[i]);
    // Must come after vt_line_reset, which marks a non-empty row as modified; the rows end up
    // empty with no redraw pending.
    vt_line_set_updated(&model->lines[i]);
  }
  return 1;
}

VT_EXPORT vt_line* vt_model_get_line(vt_model* model, int row) {
  if (row < 0 || row >= model->num_of_rows) return nullptr;
  // With 24 rows and beg_row 20, row 5 is found at 25 % 24 = 1.
  return &model->lines[(model->beg_row + static_cast<unsigned int>(row)) % model->num_of_rows];
}

VT_EXPORT int vt_model_end_row(const vt_model* model) { return model->num_of_rows - 1; }

// Counts up to the last non-empty row, so empty rows above it are included.
VT_EXPORT unsigned int vt_model_get_num_of_filled_rows(vt_model* model) {
  for (int row = model->num_of_rows - 1; row >= 0; row--) {
    if (!vt_line_is_empty(vt_model_get_line(model, row))) return static_cast<unsigned int>(row + 1);
  }
  return 0;
}

// Rows leaving the top reappear at the bottom with their old contents, so the caller must clear
// them.
VT_EXPORT int vt_model_scroll_upward(vt_model* model, unsigned int size) {
  if (model->num_of_rows == 0) return 1;
  if (size > model->num_of_rows) size = model->num_of_rows;
  model->beg_row = (model->beg_row + size) % model->num_of_rows;
  return 1;
}

VT_EXPORT int vt_model_scroll_downward(vt_model* model, unsigned int size) {
  if (model->num_of_rows == 0) return 1;
  if (size > model->num_of_rows) size = model->num_of_rows;
  // Adding the row count first keeps the unsigned subtraction from going below zero: beg_row 2,
  // size 6 and 24 rows give 20.
  model->beg_row = (model->beg_row + model->num_of_rows - size) % model->num_of_rows;
  return 1;
}

VT_EXPORT int vt_model_resize(vt_model* model, unsigned int* slide, unsigned int num_of_cols,
                              unsigned int num_of_rows) {
  if (num_of_cols == 0 || num_of_rows == 0 || num_of_cols > 0xFFFF || num_of_rows > 0xFFFF) {
    return 0;
  }
  if (num_of_cols == model->num_of_cols && num_of_rows == model->num_of_rows) return 0;
  unsigned int filled = vt_model_get_num_of_filled_rows(model);
  if (filled == 0) return 0;
  auto* lines = static_cast<vt_line*>(bl_calloc(num_of_rows, sizeof(vt_line)));
  if (!lines) return 0;

  unsigned int drop = 0;
  unsigned int copied = filled;
  if (num_of_rows < filled) {
    // The top rows are dropped to keep the latest ones: 20 filled rows in a height of 15 give drop
    // 5. slide is written only once the checks and the allocation have succeeded.
    drop = filled - num_of_rows;
    copied = num_of_rows;
  }
  if (slide) *slide = drop;

  for (unsigned int i = 0; i < copied; i++) {
    vt_line_init(&lines[i], num_of_cols);
    vt_line_copy(&lines[i], vt_model_get_line(model, static_cast<int>(drop + i)));
    vt_line_set_modified_all(&lines[i]);
  }
  // The old rows go only after copying, and before num_of_rows changes, because vt_model_final
  // uses it to visit them. Row pointers obtained earlier are invalid from here on.
  vt_model_final(model);
  for (unsigned int i = copied; i < num_of_rows; i++) {
    vt_line_init(&lines[i], num_of_cols);
    vt_line_set_modified_all(&lines[i]);
  }
  model->lines = lines;
  model->num_of_cols = static_cast<uint16_t>(num_of_cols);
  model->num_of_rows = static_cast<uint16_t>(num_of_rows);
  model->beg_row = 0;
  return 1;
}

}  // extern "C"
