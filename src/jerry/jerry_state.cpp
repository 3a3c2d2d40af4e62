// Jerry's part of a machine snapshot, and the register dump.
#include <algorithm>

#include "core/console.h"
#include "core/memory.h"
#include "core/settings.h"
#include "jerry/cd_audio.h"
#include "jerry/jerry.h"
#include "risc/risc.h"

// Ties the header's fixed block size to the real sizes of the three parts written below.
static_assert(jerry_state_block_size == dsp_local_ram_size + sizeof(JagRISCState) + sizeof(jerry_struct));

namespace {

// The highest word address of the 64-word EEPROM.
constexpr uint32_t eeprom_last_address = 63;

// A short count counts as failure.
bool write_whole(const void* data, std::size_t size, std::FILE* file) {
  return std::fwrite(data, 1, size, file) == size;
}
bool read_whole(void* data, std::size_t size, std::FILE* file) { return std::fread(data, 1, size, file) == size; }

}  // namespace

// Writes the DSP RAM, the DSP state and the registers, in the order load_jerry_state reads them
// back. The && stops at the first write that fails.
int save_jerry_state(std::FILE* file) {
  return write_whole(dsp_local_ram, dsp_local_ram_size, file) && write_whole(&dsp_state, sizeof dsp_state, file) &&
                 write_whole(&jerry, sizeof jerry, file)
             ? 1
             : 0;
}

int load_jerry_state(std::FILE* file) {
  // A failure in the first two reads returns before `jerry` is touched. A short register read
  // still keeps the bytes that arrived and clamps the address, but returns 0.
  if (!read_whole(dsp_local_ram, dsp_local_ram_size, file)) return 0;
  if (!read_whole(&dsp_state, sizeof dsp_state, file)) return 0;
  const bool whole = read_whole(&jerry, sizeof jerry, file);
  // A block from elsewhere may hold any address: keep the EEPROM's in range.
  jerry.cart_eeprom.address = std::min(jerry.cart_eeprom.address, eeprom_last_address);
  return whole ? 1 : 0;
}

void dump_jerry_registers() {
  dump_printf("INT1 %4.4X  J0 %8.8X  J1 %8.8X  JS %4.4X", jerry.jintctrl, joypad_state, joypad2_state, jerry.js);
  dump_printf("PIT1 %4.4X %4.4X (%4.4X %4.4X)  PIT2 %4.4X %4.4X (%4.4X %4.4X)", jerry.pit1_prescale,
              jerry.pit1_divide, jerry.pit1_prescale_count, jerry.pit1_divide_count, jerry.pit2_prescale,
              jerry.pit2_divide, jerry.pit2_prescale_count, jerry.pit2_divide_count);
  // The rate is shown in whole kHz: i2s_rate of SCLK divided by 1000 and truncated.
  dump_printf("SMODE %4.4X  SCLK %4.4X (%dkHz)  CLK1 %4.4X  CLK2 %4.4X  CH_CLK %4.4X", jerry.smode, jerry.sclk,
              static_cast<int>(i2s_rate(jerry.sclk) / 1000), jerry.clk1, jerry.clk2, jerry.ch_clk);
}

void dump_dsp_state(risc_debug_record* record, uint32_t other_bank) { JagRISC_Dump(record, &dsp_state, other_bank); }

void copy_dsp_debug_state(risc_debug_record* record) {
  record->pc = dsp_state.pc;
  // Only bit 0 of the DSP's control word counts as running.
  record->running = dsp_state.ctrl & 1;
}
