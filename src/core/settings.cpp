/*
 * Storage for the shared flags; every one starts at zero except ntsc_mode.
 */
#include "core/settings.h"

uint32_t ntsc_mode = 1;
uint32_t throttle = 0;
uint32_t quit_requested = 0;
uint32_t joypad_state = 0;
uint32_t verbose = 0;
