// Byte/integer helpers and the UCS property lookup.
#include <tessel/ef_char.h>

#include "unicode/ucs_property.h"

extern "C" {

// Stores integers as big-endian byte strings of 1, 2 or 4 bytes and reads them back; the property
// lookup is only forwarded.
EF_EXPORT uint8_t ef_get_ucs_property(uint32_t code) { return tessel::ucs_property(code); }

EF_EXPORT unsigned char *ef_int_to_bytes(unsigned char *bytes, size_t len, uint32_t value) {
  // Bits above len bytes are dropped silently: 0x12345 with len 2 stores 23 45.
  switch (len) {
    case 1:
      bytes[0] = value & 0xFF;
      return bytes;
    case 2:
      bytes[0] = (value >> 8) & 0xFF;
      bytes[1] = value & 0xFF;
      return bytes;
    case 4:
      bytes[0] = (value >> 24) & 0xFF;
      bytes[1] = (value >> 16) & 0xFF;
      bytes[2] = (value >> 8) & 0xFF;
      bytes[3] = value & 0xFF;
      return bytes;
    default:
      return nullptr;
  }
}

EF_EXPORT uint32_t ef_bytes_to_int(const unsigned char *bytes, size_t len) {
  switch (len) {
    case 1:
      return bytes[0];
    case 2:
      return (uint32_t(bytes[0]) << 8) | bytes[1];
    case 4:
      // Widened before shifting, since 0x80 promoted to int would overflow at << 24.
      return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
             bytes[3];
    default:
      // Indistinguishable from a genuine zero value.
      return 0;
  }
}

}  // extern "C"
