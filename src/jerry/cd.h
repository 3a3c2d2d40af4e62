// The CD unit's registers (page 0xDFFF) and its serial EEPROM.
#pragma once

#include <array>
#include <cstdint>

#include "jerry/jerry.h"

struct cd_unit_record {
  uint16_t command;         // last command word written to offset 0x0A
  uint16_t response_index;  // next table word to hand out
  uint16_t line_latch;      // bits 0-2 of the last write to offset 0x2E
};

extern cd_unit_record cd_unit_state;
extern eeprom_struct cd_eeprom;
extern const std::array<uint16_t, 16> cd_toc_table;
extern int32_t cd_toc_length;

// Minutes, seconds and frames of a frame count as three words tagged with
// code, code + 0x100 and code + 0x200.
void cd_frames_to_msf(int32_t frames, uint16_t msf[3], uint16_t code);
