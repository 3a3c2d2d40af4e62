// The handheld's own devices.
#include <fcntl.h>
#include <sys/ioctl.h>

#include "platform/devices.h"

int device_open(const char* path, int flags) { return open(path, flags); }

int device_fixed_screen_info(int fd, fb_fix_screeninfo* info) { return ioctl(fd, FBIOGET_FSCREENINFO, info); }

void device_render_requested() {}

void device_timer_polled(uint32_t) {}

void device_buttons_polled() {}

void device_answer_polled() {}
