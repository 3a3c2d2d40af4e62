/* newlib's strings, and the GNU error description the EEPROM save prints. */
#ifndef VLX_STRING_H
#define VLX_STRING_H

#include_next <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The text of an error number, as strerror gives it. */
const char* strerrordesc_np(int error);

#ifdef __cplusplus
}
#endif

#endif
