/* The screen model: a ring of rows, so that scrolling moves an index. */
#ifndef CELLCORE_VT_MODEL_H
#define CELLCORE_VT_MODEL_H

#include <cellcore/vt_line.h>

VT_BEGIN_DECLS

typedef struct vt_model {
  vt_line *lines;       /* num_of_rows lines, owned, stored by value */
  uint16_t num_of_cols; /* capacity of every line */
  uint16_t num_of_rows;
  uint32_t beg_row; /* index in lines of row 0 */
} vt_model;
typedef vt_model vt_model_t;

#ifdef __cplusplus
static_assert(offsetof(vt_model, num_of_cols) == sizeof(void *), "vt_model layout");
static_assert(offsetof(vt_model, num_of_rows) == sizeof(void *) + 2, "vt_model layout");
static_assert(offsetof(vt_model, beg_row) == sizeof(void *) + 4, "vt_model layout");
#endif

VT_EXPORT int vt_model_init(vt_model *model, unsigned int num_of_cols, unsigned int num_of_rows);
VT_EXPORT int vt_model_final(vt_model *model);
VT_EXPORT int vt_model_reset(vt_model *model);
VT_EXPORT vt_line *vt_model_get_line(vt_model *model, int row);
VT_EXPORT int vt_model_end_row(const vt_model *model);
VT_EXPORT unsigned int vt_model_get_num_of_filled_rows(vt_model *model);
VT_EXPORT int vt_model_scroll_upward(vt_model *model, unsigned int size);
VT_EXPORT int vt_model_scroll_downward(vt_model *model, unsigned int size);
/* slide (may be null): how many top rows were dropped. */
VT_EXPORT int vt_model_resize(vt_model *model, unsigned int *slide, unsigned int num_of_cols,
                              unsigned int num_of_rows);

VT_END_DECLS

#endif
