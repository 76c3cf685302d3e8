// tessel_zh: GBK, Big5, the HKSCS-1999 additions to Big5 (codes are the two
// bytes of the encoding) and CNS 11643-1992 planes 1 to 7 (7-bit codes).
#include "big5_tables.h"
#include "cns11643_ext_tables.h"
#include "cns11643_tables.h"
#include "gbk_tables.h"
#include "hkscs_tables.h"

using namespace tessel::tables;

TESSEL_TABLE_ROW_MAPS(gbk, gbk, gbk_to, gbk_from, GBK)
TESSEL_TABLE_ROW_MAPS(big5, big5, big5_to, big5_from, BIG5)
TESSEL_TABLE_ROW_MAPS(hkscs, hkscs, hkscs_to, hkscs_from, HKSCS)
TESSEL_TABLE_ROW_MAPS(cns11643_1992_1, cns11643, cns1_to, cns1_from, CNS11643_1992_1)
TESSEL_TABLE_ROW_MAPS(cns11643_1992_2, cns11643, cns2_to, cns2_from, CNS11643_1992_2)
TESSEL_TABLE_ROW_MAPS(cns11643_1992_3, cns11643, cns3_to, cns3_from, CNS11643_1992_3)
TESSEL_TABLE_ROW_MAPS(cns11643_1992_4, cns11643_ext, cns4_to, cns4_from, CNS11643_1992_4)
TESSEL_TABLE_ROW_MAPS(cns11643_1992_5, cns11643_ext, cns5_to, cns5_from, CNS11643_1992_5)
TESSEL_TABLE_ROW_MAPS(cns11643_1992_6, cns11643_ext, cns6_to, cns6_from, CNS11643_1992_6)
TESSEL_TABLE_ROW_MAPS(cns11643_1992_7, cns11643_ext, cns7_to, cns7_from, CNS11643_1992_7)
