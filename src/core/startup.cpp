#include "core/startup.h"

#include <array>

#include "blitter/blitter.h"
#include "core/console.h"
#include "core/rom.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "jerry/jerry.h"
#include "m68k/m68k.h"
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
  uint32_t stick;  // up 0x01, up-left 0x02, left 0x04, down-left 0x08,
                   // down 0x10, down-right 0x20, right 0x40, up-right 0x80
};
constexpr std::array<joypad_mapping, 9> joypad_mappings = {{
    {0x001, button_select, 0},
    {0x002, button_b, 0},
    {0x008, button_x, 0},
    {0x020, button_a, 0},
    {0x080, button_start, 0},
    {0x100, 0, 0x83},
    {0x200, 0, 0x38},
    {0x400, 0, 0x0E},
    {0x800, 0, 0xE0},
}};

}  // namespace

uint32_t joypad_from_inputs(uint32_t buttons, uint32_t stick) {
  uint32_t joypad = 0;
  for (const joypad_mapping& m : joypad_mappings) {
    if ((buttons & m.buttons) || (stick & m.stick)) joypad |= m.joypad_bit;
  }
  return joypad;
}

void read_handheld_inputs(uint32_t button_levels, uint32_t stick_levels) {
  const uint32_t stick = ~stick_levels & 0xFFFF;
  const uint32_t buttons = ~button_levels & 0xFFFF;
  joypad_state = joypad_from_inputs(buttons, stick);
  if ((buttons & button_l) && (buttons & button_r)) quit_requested = 1;
}
