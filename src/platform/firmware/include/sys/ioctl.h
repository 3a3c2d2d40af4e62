/* Device requests on the handheld's kernel (newlib has none). */
#ifndef VLX_SYS_IOCTL_H
#define VLX_SYS_IOCTL_H

#ifdef __cplusplus
extern "C" {
#endif

int ioctl(int fd, unsigned long request, ...);

#ifdef __cplusplus
}
#endif

#endif
