// EUC-CN converter: ASCII and GB 2312 in GR.
#include <tessel/ef_euccn_conv.h>

#include "euc/euc_conv_internal.h"

EF_EXPORT ef_conv *ef_euccn_conv_new(void) {
  using namespace tessel;
  return euc_conv_new<euc_one_set<GB2312_80, pref_list::simplified_chinese>, ef_euccn_conv_new,
                      GB2312_80>();
}
