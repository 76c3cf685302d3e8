// A parser over Wnn wide characters (16-bit units in host byte order): EUC-JP
// code values for JIS X 0208, 128..255 for JIS X 0201 katakana, ASCII below.
#ifndef QUILLON_IME_WNN_WCHAR_PARSER_H
#define QUILLON_IME_WNN_WCHAR_PARSER_H

#include <tessel/ef_parser.h>

namespace quillon_wnn {

// Null when memory runs out; `destroy` frees it.
ef_parser *wchar_parser_new();

}  // namespace quillon_wnn

#endif
