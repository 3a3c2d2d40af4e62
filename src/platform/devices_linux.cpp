// The handheld's own devices.
#include <fcntl.h>
#include <sys/ioctl.h>

#include "platform/devices.h"
#include "platform/platform.h"

namespace {
extended_counter timer_ticks;
}  // namespace

int device_open(const char* path, int flags) { return open(path, flags); }

int device_fixed_screen_info(int fd, fb_fix_screeninfo* info) { return ioctl(fd, FBIOGET_FSCREENINFO, info); }

void device_render_requested() {}

const double device_clock_ticks_per_second = timer_counts_per_second;

// Read many times a frame, far more often than the counter wraps; 0 before
// the registers are mapped.
uint64_t device_clock_ticks() { return timer_count == nullptr ? 0 : timer_ticks.read(*timer_count); }

void device_timer_polled(uint32_t) {}

void device_buttons_polled() {}

void device_answer_polled() {}

void device_play_begins() {}
