/* A module loaded by the module-loading tests; the value tells which copy
 * was found. */
#ifndef OMBU_TESTMOD_VALUE
#define OMBU_TESTMOD_VALUE 1
#endif

__attribute__((visibility("default"))) int ombu_testmod_value(void) { return OMBU_TESTMOD_VALUE; }
