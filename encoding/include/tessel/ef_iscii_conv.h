/* ISCII converters, one per script. */
#ifndef TESSEL_EF_ISCII_CONV_H
#define TESSEL_EF_ISCII_CONV_H

#include <tessel/ef_def.h>
#include <tessel/ef_conv.h>

/* Declares a separate constructor for each script, all returning the base ef_conv. */
EF_BEGIN_DECLS

EF_EXPORT ef_conv *ef_iscii_assamese_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_bengali_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_gujarati_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_hindi_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_kannada_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_malayalam_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_oriya_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_punjabi_conv_new(void);
EF_EXPORT ef_conv *ef_iscii_tamil_conv_new(void);
/* ISCII_TELUGU (0xF9) is the upper bound in EF_CS_IS_ISCII, so the identifiers from ISCII_ASSAMESE
   (0xF0) up must stay contiguous. */
EF_EXPORT ef_conv *ef_iscii_telugu_conv_new(void);

EF_END_DECLS

#endif
