/* newlib's file status, with the call its header keeps to other systems. */
#ifndef VLX_SYS_STAT_H
#define VLX_SYS_STAT_H

#include_next <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif

int lstat(const char* __restrict path, struct stat* __restrict status);

#ifdef __cplusplus
}
#endif

#endif
