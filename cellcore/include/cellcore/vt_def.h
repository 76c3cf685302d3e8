/* Common definitions of libcellcore's public headers: the export macro and
 * the C linkage guards. */
#ifndef CELLCORE_VT_DEF_H
#define CELLCORE_VT_DEF_H

#if defined(__GNUC__) || defined(__clang__)
#define VT_EXPORT __attribute__((visibility("default")))
#else
#define VT_EXPORT
#endif

#ifdef __cplusplus
#define VT_BEGIN_DECLS extern "C" {
#define VT_END_DECLS }
#else
#define VT_BEGIN_DECLS
#define VT_END_DECLS
#endif

#endif
