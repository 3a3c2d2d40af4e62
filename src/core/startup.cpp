/*
 * Brings the console's units up in a fixed order, ending with the slice timing, and turns the
 * handheld's active-low GPIO levels into Jerry's joypad word. Each main-loop pass calls
 * read_handheld_inputs, which inverts the levels, maps them through the table below into
 * joypad_state and sets quit_requested when L and R are held together.
 */
#include "core/startup.h"

#include <array>

#include "blitter/blitter.h"
#include "core/console.h"
#include "core/rom.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "jerry/jerry.h"
#include "m68k/m68k.h"
#include "platform/platform.h"
#include "tom/tom.h"

void initialise_emulator(eeprom_file_status* eeprom_status) {
  debug_printf("VLX: Initialising 68k");
  m68k_init();
  debug_printf("VLX: Initialising Tom");
  initialise_tom();
  debug_printf("VLX: Initialising Jerry");
  initialise_jerry();
  debug_printf("VLX: Initialising Blitter");
  initialise_blitter();
  debug_printf("VLX: Initialising Profiler");
  profiler_init();
  debug_printf("VLX: Loading ROM");
  load_rom(eeprom_status);
  debug_printf("VLX: Setting up timing");
  setup_timing();
}

void request_quit() { quit_requested = 1; }

namespace {

struct joypad_mapping {
  uint32_t joypad_bit;
  uint32_t buttons;
  uint32_t stick;
};
// Each joypad bit is set when any of its buttons or stick directions is pressed. Diagonals count
// for both of their directions: up-left alone sets 0x100 and 0x400, giving 0x500.
constexpr std::array<joypad_mapping, 9> joypad_mappings = {{
    {0x001, gpio_c_select, 0},
    {0x002, gpio_c_b, 0},
    {0x008, gpio_c_x, 0},
    {0x020, gpio_c_a, 0},
    {0x080, gpio_c_start, 0},
    {0x100, 0, gpio_m_up_left | gpio_m_up | gpio_m_up_right},
    {0x200, 0, gpio_m_down_left | gpio_m_down | gpio_m_down_right},
    {0x400, 0, gpio_m_up_left | gpio_m_left | gpio_m_down_left},
    {0x800, 0, gpio_m_up_right | gpio_m_right | gpio_m_down_right},
}};

}  // namespace

uint32_t joypad_from_inputs(uint32_t buttons, uint32_t stick) {
  uint32_t joypad = 0;
  for (const joypad_mapping& m : joypad_mappings) {
    // The table's entries are ORed together, so several presses combine. For example, A plus
    // down-right gives 0x020 | 0x200 | 0x800 = 0xA20.
    if ((buttons & m.buttons) || (stick & m.stick)) joypad |= m.joypad_bit;
  }
  return joypad;
}

void read_handheld_inputs(uint32_t button_levels, uint32_t stick_levels) {
  // The levels are low when pressed, so inverting them and keeping 16 bits leaves the pressed
  // lines set. For example, stick levels 0xFFFE give 0x0001.
  const uint32_t stick = ~stick_levels & 0xFFFF;
  const uint32_t buttons = ~button_levels & 0xFFFF;
  joypad_state = joypad_from_inputs(buttons, stick);
  // Quit is raised only when both buttons are down in the same pass, and nothing here clears it
  // again.
  if ((buttons & gpio_c_l) && (buttons & gpio_c_r)) quit_requested = 1;
}
