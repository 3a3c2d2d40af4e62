/* Directory reading on the handheld's kernel, in place of newlib's, which
   has none for this target. */
#ifndef VLX_DIRENT_H
#define VLX_DIRENT_H

#include <limits.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct dirent {
  ino_t d_ino;
  unsigned char d_type;
  char d_name[NAME_MAX + 1];
};

typedef struct vlx_directory DIR;

DIR* opendir(const char* path);
struct dirent* readdir(DIR* directory);
int closedir(DIR* directory);
int dirfd(DIR* directory);

#ifdef __cplusplus
}
#endif

#endif
