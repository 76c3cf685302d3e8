/* Common definitions of libtessel's public headers: the export macro and
 * the C linkage wrappers. */
#ifndef TESSEL_EF_DEF_H
#define TESSEL_EF_DEF_H

#if defined(__GNUC__) || defined(__clang__)
#define EF_EXPORT __attribute__((visibility("default")))
#else
#define EF_EXPORT
#endif

#ifdef __cplusplus
#define EF_BEGIN_DECLS extern "C" {
#define EF_END_DECLS }
#else
#define EF_BEGIN_DECLS
#define EF_END_DECLS
#endif

#endif
