// Shared set-up of the RISC tests: main RAM on a plain buffer, the bus page
// tables, both processors initialised, local RAMs cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <initializer_list>
#include <vector>

#include "core/memory.h"
#include "core/settings.h"
#include "risc/risc.h"

class RiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ram.assign(ram_size, 0);
    jaguar_ram = ram.data();
    for (read16_range& r : read16_ranges) {
      if (r.first == 0x000000 || r.first == 0x200000) r.host = ram.data();  // RAM and its mirror
    }
    initialise_fast_memory_map();
    std::memset(gpu_local_ram, 0, sizeof gpu_local_ram);
    std::memset(dsp_local_ram, 0, sizeof dsp_local_ram);
    JagRISC_Init(&gpu_state, 0);
    JagRISC_Init(&dsp_state, 1);
    throttle = 1;
  }

  // Writes instruction words at a bus address of a local RAM.
  static void put_words(uint32_t address, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
      bus_write16(address, w);
      address += 2;
    }
  }

  // Runs `count` instructions of `s` from `pc` with GO set.
  static void run_at(JagRISCState* s, uint32_t pc, uint32_t count) {
    s->pc = pc;
    s->ctrl |= risc_ctrl_go;
    JagRISC_Run(s, count);
  }

  std::vector<uint8_t> ram;
};
