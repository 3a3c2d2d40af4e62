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

// The main core polls, and what it reads cannot change until a device acts:
// the timer until it shows `count`, the buttons, the second core until it
// answers the render request. Nothing to do on the handheld, whose main
// core spins there; the simulation naps until that device acts (or briefly,
// and the poll goes on).
void device_timer_polled(uint32_t count);
void device_buttons_polled();
void device_answer_polled();

// The title screen has seen START: play begins. Nothing to do on the
// handheld, whose buttons are read as they stand; the simulation lets go of
// the keys tapped before (its window holds a tap until it has been read).
void device_play_begins();
