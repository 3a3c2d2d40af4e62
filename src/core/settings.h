// Settings and flags shared by the units.
#pragma once

#include <cstdint>

extern uint32_t ntsc_mode;       // 1: 60 Hz timing (never changed)
extern uint32_t throttle;        // set by main after initialisation
extern uint32_t quit_requested;  // L and R held together
extern uint32_t joypad_state;    // joypad 1 as Jerry's matrix reads it
extern uint32_t verbose;         // never set
