/*
 * Emulates the CD unit's registers. Each read selects its register by the address's low byte: most
 * offsets give fixed words, and offset 0x0A answers the last command written there.
 * Table-of-contents commands step through cd_toc_table, one word per read, after each new command.
 * Offset 0x2E drives the serial EEPROM's lines by edge detection. Any offset not listed ends the
 * process.
 */
#include "jerry/cd.h"

#include <cstdlib>

#include "core/console.h"
#include "jerry/cd_audio.h"

cd_unit_record cd_unit_state;
eeprom_struct cd_eeprom;
// This caps how many table words the TOC commands hand out.
int32_t cd_toc_length;

// Four tracks at 0:02:00, 4:02:00, 8:02:00 and 12:02:00.
const std::array<uint16_t, 16> cd_toc_table = {
    0x6001, 0x6200, 0x6302, 0x6400,  //
    0x6002, 0x6204, 0x6302, 0x6400,  //
    0x6003, 0x6208, 0x6302, 0x6400,  //
    0x6004, 0x620C, 0x6302, 0x6400,
};

namespace {

constexpr uint32_t cd_offset_mask = 0xFF;

[[noreturn]] void unlisted_register() { std::exit(-1); }

// Known commands have fixed replies. Commands 0x1400 to 0x1404 return table words in turn. Every
// other command answers 0x0200.
uint32_t command_response() {
  const uint16_t command = cd_unit_state.command;
  switch (command) {
    case 0x0300: return 0x0402;
    case 0x0301: return 0x0400;
    case 0x1501: return 0x1701;
    case 0x150A: return 0x170A;
    case 0x7001: return 0x7001;
    default: break;
  }
  if (command >= 0x1400 && command <= 0x1404) {
    const int32_t index = cd_unit_state.response_index;
    // A word is handed out only while tracks exist and the index is below both limits. For
    // example, after a write of 0x1400, the reads give 0x6001, 0x6200, and so on. Past either
    // limit, every read returns 0x0402.
    if (cd_track_count != 0 && index < cd_toc_length && index < static_cast<int32_t>(cd_toc_table.size())) {
      cd_unit_state.response_index += 1;
      return cd_toc_table[index];
    }
    return 0x0402;
  }
  return 0x0200;
}

// Bit 0 chip select (active on its fall), bit 1 clock (rising edge), bit 2 data in.
void write_eeprom_lines(uint32_t v) {
  // XOR with the previous write finds which lines changed. Chip select resets the EEPROM only on
  // its falling edge. The data bit is presented before the clock, so a write that changes both
  // clocks in the new bit.
  const uint32_t change = cd_unit_state.line_latch ^ v;
  if ((change & 1) && (v & 1) == 0) eeprom_reset(&cd_eeprom);
  eeprom_data_in(&cd_eeprom, v >> 2);
  if ((change & 2) && (v & 2)) eeprom_clock(&cd_eeprom);
  // Only the three line bits are kept, for edge detection and read-back.
  cd_unit_state.line_latch = static_cast<uint16_t>(v & 7);
}

}  // namespace

uint32_t CD_read(uint32_t address) {
  switch (address & cd_offset_mask) {
    case 0x00:
    case 0x02:
      return 0x2800;
    case 0x04:
    case 0x06:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x2C:
      return 0;
    case 0x0A:
      return command_response();
    case 0x1A:
      return 0x34;
    case 0x1E:
    case 0x20:
    case 0x22:
      print_message("CD subcode data register b");
      return 0;
    case 0x2E:
      // Mask 5 echoes the chip select and data-in bits and drops the clock bit. The EEPROM's
      // output appears at bit 3.
      return (cd_unit_state.line_latch & 5u) | eeprom_data_out(&cd_eeprom) << 3;
    default:
      unlisted_register();
  }
}

void CD_write(uint32_t address, uint32_t value) {
  // The check uses the full address, so only the EEPROM registers on page 0xDFFF are left out of
  // the log.
  if (address != 0xDFFF2C && address != 0xDFFF2E) debug_printf("CD_write: %8.8x, %8.8x\n", address, value);
  switch (address & cd_offset_mask) {
    case 0x00:
    case 0x02:
      // A cleared command makes reads of 0x0A answer 0x0200.
      cd_unit_state.command = 0;
      return;
    case 0x0A:
      cd_unit_state.command = static_cast<uint16_t>(value);
      // A new command restarts its table walk from the first word.
      cd_unit_state.response_index = 0;
      return;
    case 0x04:
    case 0x06:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x2C:
      return;
    case 0x2E:
      write_eeprom_lines(value);
      return;
    default:
      unlisted_register();
  }
}

// Counts 50 frames to the second and 3000 to the minute. For example, 6100 frames give 2 minutes,
// 100 / 50 = 2 seconds and 0 frames. Each count is ORed into its code, so it stays intact only
// where the code's low bits are clear.
void cd_frames_to_msf(int32_t frames, uint16_t msf[3], uint16_t code) {
  msf[0] = static_cast<uint16_t>((frames / 3000) | code);
  msf[1] = static_cast<uint16_t>(((frames % 3000) / 50) | (code + 0x100));
  msf[2] = static_cast<uint16_t>((frames % 50) | (code + 0x200));
}
