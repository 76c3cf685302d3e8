// Inline property lookup over the generated two-level table; gives the
// same answers as a search of the range table.
#ifndef TESSEL_UCS_PROPERTY_H
#define TESSEL_UCS_PROPERTY_H

#include <stdint.h>

#include "unicode/ucs_property_table.h"

namespace tessel {

inline __attribute__((always_inline)) uint8_t ucs_property(uint32_t code) {
  uint32_t page = code >> ucs_property_page_bits;
  if (page >= ucs_property_page_count) return 0;
  return ucs_property_pages[ucs_property_page_index[page]]
                           [code & ((1u << ucs_property_page_bits) - 1)];
}

}  // namespace tessel

#endif
