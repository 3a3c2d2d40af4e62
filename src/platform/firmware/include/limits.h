/* The C library's limits, with the kernel's path limits. */
#ifndef VLX_LIMITS_H
#define VLX_LIMITS_H

#include_next <limits.h>

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif
#ifndef NAME_MAX
#define NAME_MAX 255
#endif

#endif
