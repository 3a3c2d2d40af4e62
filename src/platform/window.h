// The handheld's screen and keys as a window on this PC.
#pragma once

#include <cstdint>

namespace handheld {

// Opens the window; false when there is no display.
bool open_window(int scale);
// Shows the 320 x 240 RGB565 picture and handles the window's events:
// `keys` receives the inputs the keyboard holds, `closed` turns true once
// the window has been closed.
void update_window(const uint16_t* pixels, uint32_t& keys, bool& closed);
void close_window();

}  // namespace handheld
