// Stand-in layout plug-ins the core must refuse: WRONG_TAG exports the
// tables with another API tag, NO_TABLE exports no table at all, and
// UNLOADABLE refers to a data symbol that nothing defines, so that loading
// the module fails.
#include <cstdint>

extern "C" {

#if defined(WRONG_TAG)
__attribute__((visibility("default"))) void* vt_layout_bidi_func_table[15] = {
    reinterpret_cast<void*>(static_cast<uintptr_t>(0x21300000))};
__attribute__((visibility("default"))) void* vt_layout_iscii_func_table[13] = {
    reinterpret_cast<void*>(static_cast<uintptr_t>(0x21300000))};
#elif defined(NO_TABLE)
__attribute__((visibility("default"))) void* vt_layout_func_table_of_another_kind[1] = {nullptr};
#elif defined(UNLOADABLE)
extern int quillon_test_symbol_defined_nowhere;
__attribute__((visibility("default"))) int* vt_layout_bidi_func_table_ref =
    &quillon_test_symbol_defined_nowhere;
#endif

}  // extern "C"
