// The handheld's screen and keys as a window on this PC.
#pragma once

#include <cstdint>

namespace handheld {

// Opens the window; false when there is no display.
bool open_window(int scale);
// Handles the window's events and shows the 320 x 240 RGB565 picture when
// it `changed` or the window needs drawing again: `keys` receives the
// inputs the keyboard holds, `pressed` gains every input whose key went
// down (even when it came up again in the same poll), `closed` turns true
// once the window has been closed, or lost (destroyed by another program,
// or the display's connection broken).
void update_window(const uint16_t* pixels, bool changed, uint32_t& keys, uint32_t& pressed, bool& closed);
void close_window();
// Whether the window or the display went away, also while it was opening.
bool window_lost();

// The board's part when the window is gone (an error in a request on it):
// the run is asked to end at once, whatever the window library is doing.
void window_gone();
// The board's part when the connection to the display breaks, on the thread
// that met it (the board's): the run is asked to end, the board goes on
// without the window until it is stopped, and then the thread waits for the
// process to end, never touching the display again.
[[noreturn]] void display_connection_lost();

// Keeps each key press held until the emulator has read the buttons: the
// emulator reads them several times between two pictures, so a press stays
// for at least `hold_pictures` pictures taken after it, however short the
// tap. No picture is taken on the title screen: a tap there stays until play
// begins, which lets go of it.
class key_hold {
 public:
  static constexpr uint32_t hold_pictures = 3;
  // The inputs to show, given the keys held now, the inputs pressed since
  // the last call, and the pictures taken so far.
  uint32_t update(uint32_t held, uint32_t pressed, uint32_t pictures);
  // Lets go of the taps still held; the inputs to show: the keys held.
  uint32_t drop_taps();

 private:
  static constexpr int input_count = 20;
  uint32_t held_ = 0;
  uint32_t pending_ = 0;  // pressed inputs not yet shown for long enough
  uint32_t pressed_at_[input_count] = {};
};

}  // namespace handheld
