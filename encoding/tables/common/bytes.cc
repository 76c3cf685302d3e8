// The module's own copies of the byte/integer helpers, so that a table
// module needs nothing from libtessel.
#include <tessel/ef_char.h>

extern "C" {

unsigned char* ef_int_to_bytes(unsigned char* bytes, size_t len, uint32_t value) {
  if (len != 1 && len != 2 && len != 4) return nullptr;
  for (size_t i = 0; i < len; i++) {
    bytes[len - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
  }
  return bytes;
}

uint32_t ef_bytes_to_int(const unsigned char* bytes, size_t len) {
  if (len != 1 && len != 2 && len != 4) return 0;
  uint32_t v = 0;
  for (size_t i = 0; i < len; i++) v = (v << 8) | bytes[i];
  return v;
}
}
