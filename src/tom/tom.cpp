// Tom's registers and palette, the GPU's register window, the video-timing
// defaults, the vertical-blank interrupt and Tom's timer.
#include "tom/tom.h"

#include <array>
#include <cstring>

#include "core/console.h"
#include "core/memory.h"
#include "core/settings.h"
#include "risc/risc.h"

namespace {

// Pending and enable bits shared by INT1 and INTV: vertical blank is bit 0 and the timer is bit 3,
// the two bits that the 0xF6 mask in TomRegWrite leaves out.
constexpr uint16_t int_vblank = 1u << 0;
constexpr uint16_t int_timer = 1u << 3;

// The timer's period: the product of its two 16-bit reload factors, taken
// as 32 bits and stored into the signed count (2^31 and above is negative).
int32_t pit_period() {
  const uint32_t low = tom->pit_reload & 0xFFFF;
  const uint32_t high = tom->pit_reload >> 16;
  // With both factors at 0xFFFF the product is 0xFFFE0001, which becomes a negative count.
  return static_cast<int32_t>(low * high);
}

// Video-timing registers in the order of their addresses from 0xF0002E.
using timing_field = uint16_t tom_struct::*;
// Indexed by (address - 0xF0002E) >> 1, so the even addresses 0xF0002E to 0xF0004C map to entries
// 0 to 15; HEQ lies outside this run and is written at 0xF00054.
constexpr std::array<timing_field, 16> timing_registers = {
    &tom_struct::HP,  &tom_struct::HBB, &tom_struct::HBE, &tom_struct::HS,  &tom_struct::HVS, &tom_struct::HDB1,
    &tom_struct::HDB2, &tom_struct::HDE, &tom_struct::VP,  &tom_struct::VBB, &tom_struct::VBE, &tom_struct::VS,
    &tom_struct::VDB, &tom_struct::VDE, &tom_struct::VEB, &tom_struct::VEE};

// Field order is the order initialise_tom copies them in, with HEQ between HDE and VP.
struct timing_set {
  uint16_t HP, HBB, HBE, HS, HVS, HDB1, HDB2, HDE, HEQ, VP, VBB, VBE, VS, VDB, VDE, VEB, VEE;
};
constexpr timing_set timing_60hz = {844, 1713, 125, 1741, 651, 166, 166, 1696, 784,
                                    523, 500,  24,  517,  46,  496, 511, 6};
constexpr timing_set timing_50hz = {850, 1711, 158, 1749, 501, 166, 166, 1696, 787,
                                    623, 564,  34,  618,  46,  526, 600, 6};

}  // namespace

void TomRegWrite(uint32_t address, uint32_t value) {
  const auto v = static_cast<uint16_t>(value);
  // Odd addresses in this range skip the table and reach the switch's default message.
  if (address >= 0xF0002E && address <= 0xF0004C && (address & 1) == 0) {
    tom->*timing_registers[(address - 0xF0002E) >> 1] = v;
    return;
  }
  switch (address) {
    case 0xF00000:
      std::fprintf(stderr, "TomRegWrite address (%p) data (%p)\n", reinterpret_cast<void*>(uintptr_t{0xF00000}),
                   reinterpret_cast<void*>(uintptr_t{value}));
      break;
    case 0xF00020: tom->OLP_low = v; break;
    case 0xF00022: tom->OLP_high = v; break;
    case 0xF00028: tom->VMODE = v; break;
    case 0xF0004E: tom->VI = v; break;
    case 0xF00050:
      // Only a write to the low half recomputes PIT, so the high half must be written first: 3 to
      // 0xF00052 then 2 to 0xF00050 gives pit_reload 0x00030002 and PIT 6.
      tom->pit_reload = (tom->pit_reload & 0xFFFF0000u) | v;
      tom->PIT = pit_period();
      break;
    case 0xF00052: tom->pit_reload = (tom->pit_reload & 0xFFFFu) | (uint32_t{v} << 16); break;
    case 0xF00054: tom->HEQ = v; break;
    case 0xF00058: tom->last_f00058 = v; break;
    case 0xF0005A: tom->background_colour = v; break;
    case 0xF000E0:
      // Only the low byte is kept; any enable bit other than bits 0 and 3 is stored but reported.
      tom->INT1 = static_cast<uint16_t>(value & 0xFF);
      if (value & 0xF6) print_message("Interrupt enables other than VBL and timer\n");
      break;
    // Any value written here clears every pending bit.
    case 0xF000E2: tom->INTV = 0; break;
    case 0xF00024:
    case 0xF00026:
    case 0xF0002A:
    case 0xF0002C:
    case 0xF0005C:
    // Known registers whose writes are dropped.
    case 0xF0005E: break;
    default: print_message("Tom unknown address write\n"); break;
  }
}

uint32_t TomRegRead(uint32_t address) {
  if (address & 1) {
    print_message("TOM byte access\n");
    return 0;
  }
  // The only register read back is the pending-interrupt word.
  if (address == 0xF000E0) return tom->INTV;
  print_message("Tom reg reads other than int\n");
  return 0;
}

uint32_t TomClutRead(uint32_t address) {
  // Addresses below 0xF00400 wrap to a large unsigned offset and read as 0; reads cover 512
  // entries.
  const uint32_t o = address - 0xF00400;
  return o < 0x400 ? tom->clut[o >> 1] : 0;
}

void TomClutWrite(uint32_t address, uint32_t value) {
  if (address & 1) return;
  const uint32_t o = address - 0xF00400;
  if (o >= 0x200) return;
  // Writes reach only the first 256 entries and mirror each into the upper half: address 0xF00402
  // gives o = 2 and sets entries 1 and 257.
  tom->clut[o >> 1] = static_cast<uint16_t>(value);
  tom->clut[(o >> 1) + 256] = static_cast<uint16_t>(value);
}

uint32_t TomGpuRegRead(uint32_t address) {
  if (address & 1) {
    print_message("GPU byte access\n");
    return 0;
  }
  // Only the low six address bits choose the GPU register.
  return JagRISC_regread(&gpu_state, address & 0x3F);
}

void TomGpuRegWrite(uint32_t address, uint32_t value) { JagRISC_regwrite(&gpu_state, address & 0x3F, value); }

void initialise_tom() {
  std::memset(gpu_local_ram, 0, gpu_local_ram_size);
  JagRISC_Init(&gpu_state, 0);
  // ntsc_mode picks the 60 Hz set, otherwise the 50 Hz set.
  const timing_set& t = ntsc_mode ? timing_60hz : timing_50hz;
  tom->HP = t.HP;
  tom->HBB = t.HBB;
  tom->HBE = t.HBE;
  tom->HS = t.HS;
  tom->HVS = t.HVS;
  tom->HDB1 = t.HDB1;
  tom->HDB2 = t.HDB2;
  tom->HDE = t.HDE;
  tom->HEQ = t.HEQ;
  tom->VP = t.VP;
  tom->VBB = t.VBB;
  tom->VBE = t.VBE;
  tom->VS = t.VS;
  tom->VDB = t.VDB;
  tom->VDE = t.VDE;
  tom->VEB = t.VEB;
  tom->VEE = t.VEE;
}

int tom_vblank_interrupt() {
  // With vertical blank disabled nothing is marked pending and 0 is returned.
  if (!(tom->INT1 & int_vblank)) return 0;
  tom->INTV |= int_vblank;
  return 1;
}

int tom_pit_tick(uint32_t n) {
  // A PIT of 0 stops the timer until the low reload half is written again.
  if (tom->PIT == 0) return 0;
  // 2 x n can exceed 32 bits and the difference can leave the signed range:
  // count in 64 bits; only a positive result (smaller than PIT) is kept.
  const int64_t count = int64_t{tom->PIT} - 2 * int64_t{n};
  // PIT 10 with n 3 keeps 4; with n 5 the count reaches 0, so PIT reloads and the interrupt is
  // raised if enabled.
  if (count > 0) {
    tom->PIT = static_cast<int32_t>(count);
    return 0;
  }
  tom->PIT = pit_period();
  if (!(tom->INT1 & int_timer)) return 0;
  tom->INTV |= int_timer;
  return 1;
}

namespace {
bool write_whole(std::FILE* file, const void* data, std::size_t size) {
  // A short write counts as failure.
  return std::fwrite(data, 1, size, file) == size;
}
bool read_whole(std::FILE* file, void* data, std::size_t size) { return std::fread(data, 1, size, file) == size; }
}  // namespace

int save_tom_state(std::FILE* file) {
  // GPU local RAM, the GPU state and the Tom record are written as raw bytes in this order, which
  // load_tom_state reads back; && stops at the first failed part.
  return write_whole(file, gpu_local_ram, gpu_local_ram_size) && write_whole(file, &gpu_state, sizeof gpu_state) &&
                 write_whole(file, tom, sizeof *tom)
             ? 1
             : 0;
}

int load_tom_state(std::FILE* file) {
  return read_whole(file, gpu_local_ram, gpu_local_ram_size) && read_whole(file, &gpu_state, sizeof gpu_state) &&
                 read_whole(file, tom, sizeof *tom)
             ? 1
             : 0;
}
