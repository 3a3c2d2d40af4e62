// The console's 24-bit bus map: where each memory and each device answers.
// The page tables, the debug range list, the 68000's executable regions,
// the blitter's reach and the RISC fetch windows all take their ranges from
// here.
#pragma once

#include <cstdint>

// Bus addresses [first, end).
struct bus_range {
  uint32_t first;
  uint32_t end;

  constexpr uint32_t size() const { return end - first; }
  constexpr bool contains(uint32_t address) const { return address - first < size(); }
};

namespace bus_map {

// Memory.
inline constexpr bus_range ram{0x000000, 0x200000};
inline constexpr bus_range ram_mirror{0x200000, 0x400000};
inline constexpr bus_range rom{0x800000, 0xE00000};  // the ROM's read pages
inline constexpr bus_range gpu_ram{0xF03000, 0xF04000};
inline constexpr bus_range gpu_ram_alias{0xF0B000, 0xF0C000};
inline constexpr bus_range dsp_ram{0xF1B000, 0xF1D000};

// Devices.
inline constexpr bus_range cd_unit{0xDFFF00, 0xE00000};
inline constexpr bus_range devices{0xF00000, 0xF20000};  // Tom's and Jerry's space
inline constexpr bus_range tom{0xF00000, 0xF10000};      // palette and the rest of Tom's space
inline constexpr bus_range tom_registers{0xF00000, 0xF000E4};
inline constexpr bus_range gpu_control{0xF02100, 0xF02120};
inline constexpr bus_range blitter{0xF02200, 0xF022A0};
inline constexpr bus_range jerry{0xF10000, 0xF20000};
inline constexpr bus_range dsp_control{0xF1A100, 0xF1A120};
inline constexpr bus_range audio_serial{0xF1A148, 0xF1A158};  // Jerry's, on the DSP control page
// Byte writes here are ignored rather than fatal.
inline constexpr bus_range byte_writes_ignored{0xF02F01, 0xF03000};

// The ROM window the 68000 executes from, and the part the blitter reaches.
inline constexpr bus_range rom_executable{rom.first, 0xC00000};
inline constexpr bus_range rom_blitter{rom.first, 0xA00000};

}  // namespace bus_map
