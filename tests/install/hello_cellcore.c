/* Built against an installed libcellcore: a row of two Hebrew letters and an
 * ASCII letter is put into visual order, which needs the installed
 * bidirectional layout plug-in. */
#include <cellcore/vt_char.h>
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>

#include <stdio.h>

int main(void) {
  static const uint32_t codes[] = {0x05D0, 0x05D1, 'a'};
  vt_char cells[3];
  vt_line line;
  int i, ok;

  for (i = 0; i < 3; i++) {
    vt_char_init(&cells[i]);
    vt_char_set(&cells[i], codes[i], codes[i] < 0x80 ? US_ASCII : ISO10646_UCS4, 0, 0, VT_FG_COLOR,
                VT_BG_COLOR, 0, 0, 0, 0, 0);
  }
  if (!vt_line_init(&line, 3)) return 1;
  vt_line_overwrite(&line, 0, cells, 3, 3);
  /* Left-to-right paragraph: the Hebrew run is reversed in place. */
  ok = vt_line_ctl_render(&line, VT_BIDI_LTR, NULL, NULL) == 1 && vt_line_ctl_visual(&line) == 1 &&
       vt_char_code(vt_char_at(&line, 0)) == 0x05D1 && vt_char_code(vt_char_at(&line, 1)) == 0x05D0;
  vt_line_ctl_logical(&line);
  vt_line_final(&line);
  for (i = 0; i < 3; i++) vt_char_final(&cells[i]);
  if (!ok) {
    fprintf(stderr, "the row was not put into visual order (layout plug-in not loaded?)\n");
    return 1;
  }
  printf("installed libcellcore: Hebrew row in visual order\n");
  return 0;
}
