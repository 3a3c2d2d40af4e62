// The device calls of the platform code. The handheld build answers them
// with the kernel's (devices_linux.cpp); the PC build links the simulated
// handheld, which serves /dev/mem and the framebuffer devices in their place
// and runs the second core.
#pragma once

#include <linux/fb.h>

#include <cstdint>

// open(2) of a device path: a descriptor, or -1 with errno set.
int device_open(const char* path, int flags);
// FBIOGET_FSCREENINFO on an open framebuffer device: 0, or -1 on failure.
int device_fixed_screen_info(int fd, fb_fix_screeninfo* info);
// The main core has just asked the second core for a picture. Nothing to do
// on the handheld, whose second core runs by itself; the simulation may
// answer here.
void device_render_requested();

// The profiler's clock, in ticks of device_clock_ticks_per_second: on the
// handheld its timer counter extended to 64 bits (no system call); on the
// PC the steady clock.
uint64_t device_clock_ticks();
extern const double device_clock_ticks_per_second;
