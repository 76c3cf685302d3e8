// The terminal host's side of the input-method boundary over the real
// libcellcore and libtessel, for the programs of this tree that host input
// methods (qrun) and for the test host built on it.
//
//   ui_im_export_syms syms = imhost::base_syms();   // slot 13 is the caller's
//   syms.host_status_window_new = my_status_window_new;
//   imhost::plugin p;
//   if (imhost::load_plugin("skk", &p)) {           // opens module "ime-skk"
//     ui_im *im = p.create(IM_API_MAGIC, imhost::encoding_by_name("UTF-8"), &syms, "");
//     ...                                            // then set the common fields
//   }
//
// Encoding identifiers: 0 ISO-8859-1 (ASCII texts parse as themselves),
// 16..24 ISCII-ASM, -BNG, -GJR, -DEV (19), -KND, -MLM, -ORI, -PNJ, -TML, 40
// UTF-8, 41 EUC-JP; every other encoding of tesselconv -l is 100 + its
// position in that list; -1 names none.
#ifndef QUILLON_IM_HOST_H
#define QUILLON_IM_HOST_H

#include <im/ui_im.h>

#include <string>
#include <vector>

namespace imhost {

int encoding_by_name(const char *name);
// The canonical name of an identifier, or null.
const char *encoding_name(int id);

ef_parser *parser_new(int id);
ef_conv *conv_new(int id);

// What a host that draws Unicode cells does with a character (slot 6):
// control characters are not displayable; with flag 2 (a UTF-8 terminal)
// characters of other sets become Unicode.
int to_internal_char(ef_char *ch, int flags, ef_charset default_cs);

// The ISCII keyboard maps of layout_iscii (slots 7 to 9), loaded through
// libcellcore; null or 0 when the plug-in is missing.
void *keymap_new(int is_inscript);
int keymap_destroy(void *keymap);
size_t keymap_map(void *keymap, unsigned char *dst, size_t dst_len, unsigned char *src,
                  size_t src_len);

// A cell's character (base or one combining element) as an ef_char in its
// own charset.
ef_char cell_char(const vt_char *cell);
// Everything the parser yields, written by the converter (which the caller
// owns and has initialised).
std::string convert_all(ef_parser *parser, ef_conv *conv);
// The characters written by the converter.
std::string convert_chars(const std::vector<ef_char> &chars, ef_conv *conv);

// Every slot over the functions above and libcellcore's; slot 13 (the
// status window) is null, for the host to fill.
ui_im_export_syms base_syms();

// A key as the plug-ins receive it: the byte it produced, the virtual-key
// symbol and the modifier mask.
struct key_event {
  unsigned char ch = 0;
  uint32_t sym = 0;
  uint32_t mods = 0;
};
// The key of a US keyboard that types the ASCII character c (letters as
// 'A'..'Z', digits, the OEM keys for punctuation, Shift where needed); sym 0
// for characters no key types.
key_event key_for_char(unsigned char c);

struct plugin {
  void *module = nullptr;
  ui_im_get_info_func get_info = nullptr;
  ui_im_new_func create = nullptr;
};
// Opens module "ime-<name>" from the plug-in folder beside the installed
// libraries, the configured plug-in directory, then the default search
// path, and resolves ime_<name>_get_info and ime_<name>_new.
bool load_plugin(const char *name, plugin *out);
void free_info(im_info *info);

}  // namespace imhost

#endif
