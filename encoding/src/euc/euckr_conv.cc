// EUC-KR converter: ASCII and KS C 5601 in GR.
#include <tessel/ef_euckr_conv.h>

#include "euc/euc_conv_internal.h"

EF_EXPORT ef_conv *ef_euckr_conv_new(void) {
  using namespace tessel;
  return euc_conv_new<euc_one_set<KSC5601_1987, pref_list::korean>, ef_euckr_conv_new,
                      KSC5601_1987>();
}
