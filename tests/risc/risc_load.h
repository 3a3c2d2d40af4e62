// Puts an assembled program into a RISC processor's local RAM.
#pragma once

#include <cstdint>
#include <vector>

#include "core/memory.h"

// Copies the words into local RAM at `origin` through the host image.
inline void risc_load_program(uint32_t origin, const std::vector<uint16_t>& words) {
  uint8_t* ram = origin >= 0xF1B000 ? dsp_local_ram : gpu_local_ram;
  const uint32_t base = origin >= 0xF1B000 ? 0xF1B000 : 0xF03000;
  const uint32_t size = origin >= 0xF1B000 ? dsp_local_ram_size : gpu_local_ram_size;
  for (std::size_t i = 0; i < words.size(); ++i)
    store_host_word(ram, (origin - base + static_cast<uint32_t>(i) * 2) & (size - 1), words[i]);
}
