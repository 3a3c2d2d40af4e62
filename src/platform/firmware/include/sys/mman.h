/* Memory mappings on the handheld's kernel (newlib has none); the flags are
   the kernel's own, passed through unchanged. */
#ifndef VLX_SYS_MMAN_H
#define VLX_SYS_MMAN_H

#include <sys/types.h>

#define PROT_NONE 0x0
#define PROT_READ 0x1
#define PROT_WRITE 0x2
#define PROT_EXEC 0x4
#define MAP_SHARED 0x01
#define MAP_PRIVATE 0x02
#define MAP_FIXED 0x10
#define MAP_ANONYMOUS 0x20
#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void*)-1)

#ifdef __cplusplus
extern "C" {
#endif

/* The offset is a multiple of the page size (4096 bytes), below 16 TB. */
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
int munmap(void* address, size_t length);

#ifdef __cplusplus
}
#endif

#endif
