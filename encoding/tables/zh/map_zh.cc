// tessel_zh: GBK, Big5, the HKSCS-1999 additions to Big5 (codes are the two
// bytes of the encoding) and CNS 11643-1992 planes 1 to 7 (7-bit codes).
#include "big5_tables.h"
#include "cns11643_ext_tables.h"
#include "cns11643_tables.h"
#include "gbk_tables.h"
#include "hkscs_tables.h"

using namespace tessel::tables;

#define ROWS(name, ns, to, from, cs)                                             \
  TESSEL_TABLE_EXPORT int ef_map_##name##_to_ucs4(ef_char* dst, uint16_t code) { \
    return set_ucs4(dst, row_lookup(ns::to, code));                              \
  }                                                                              \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_##name(ef_char* dst, uint32_t ucs4) {   \
    return set_code2(dst, row_lookup(ns::from, ucs4), cs);                       \
  }
ROWS(gbk, gbk, gbk_to, gbk_from, GBK)
ROWS(big5, big5, big5_to, big5_from, BIG5)
ROWS(hkscs, hkscs, hkscs_to, hkscs_from, HKSCS)
ROWS(cns11643_1992_1, cns11643, cns1_to, cns1_from, CNS11643_1992_1)
ROWS(cns11643_1992_2, cns11643, cns2_to, cns2_from, CNS11643_1992_2)
ROWS(cns11643_1992_3, cns11643, cns3_to, cns3_from, CNS11643_1992_3)
ROWS(cns11643_1992_4, cns11643_ext, cns4_to, cns4_from, CNS11643_1992_4)
ROWS(cns11643_1992_5, cns11643_ext, cns5_to, cns5_from, CNS11643_1992_5)
ROWS(cns11643_1992_6, cns11643_ext, cns6_to, cns6_from, CNS11643_1992_6)
ROWS(cns11643_1992_7, cns11643_ext, cns7_to, cns7_from, CNS11643_1992_7)
#undef ROWS
