// Interrupts and the control-register window.
#include "core/console.h"
#include "core/memory.h"
#include "core/settings.h"
#include "risc/risc.h"

namespace {

// Bits 6 to 10 of CTRL latch interrupt sources 0 to 4: latch n is bit 6 + n.
constexpr uint32_t latch_mask = 0x7C0;  // CTRL bits 6-10: sources 0-4

void reg_read_message() { print_message("RISC reg read JagRISC_regread"); }
void reg_write_message() { print_message("RISC reg write JagRISC_regwrite"); }

// Writes the low FLAGS half. It clears the CTRL latch of each source whose bit 9 + n is set in the
// value, and serves the highest pending latch when IMASK goes from set to clear. It ends with a
// bank switch so that a new page or IMASK takes effect at once.
void write_flags(JagRISCState* s, uint32_t v) {
  if (s->id == 0 && (v & 0x160)) print_message("GPU unsupported int enabled JagRISC_regwrite");
  if (s->id == 1 && (v & 0x1D0)) print_message("DSP unsupported int enabled JagRISC_regwrite");
  // IMASK (bit 3) is in neither mask, so this write never sets it and only the test below clears
  // it; bits 0-2 and 9-13 of the value are not stored.
  s->flags = (s->flags & ~0xC1F7u) | (v & 0xC1F0u);
  // Writing 0x0200 clears latch 0 (CTRL bit 6); writing 0x2000 clears latch 4 (bit 10).
  for (uint32_t n = 0; n < 5; ++n) {
    if (v & (1u << (9 + n))) s->ctrl &= ~(1u << (6 + n));
  }
  if (!(v & risc_flags_imask) && (s->flags & risc_flags_imask)) {
    s->flags &= ~risc_flags_imask;
    if (s->ctrl & latch_mask) {
      print_message("RISC overlapping interrupts JagRISC_regwrite");
      // Only the highest pending source is served, because JagRISC_Interrupt sets IMASK again and
      // holds off the rest.
      for (int32_t n = 4; n >= 0; --n) {
        if (s->ctrl & (1u << (6 + n))) {
          JagRISC_Interrupt(s, n);
          break;
        }
      }
    }
  }
  JagRISC_BankSwitch(s);
}

// Keeps the high CTRL half, including the break request in bit 31. It stores bits 0-5 and 11-15 of
// the value, so the latches in bits 6-10 are never written here. A change of GO from 0 to 1 runs
// one slice at once unless throttled.
void write_ctrl(JagRISCState* s, uint32_t v) {
  const uint32_t old_go = s->ctrl & risc_ctrl_go;
  if ((v & 9) == 9) print_message("RISC single step mode enabled JagRISC_regwrite");
  if (v & 6) print_message("RISC force interrupt activated JagRISC_regwrite");
  if (v & 0xF820) print_message("RISC ctrl bits JagRISC_regwrite");
  s->ctrl = (s->ctrl & 0xFFFF0000u) | (v & 0xF83Fu);
  JagRISC_BankSwitch(s);
  if (!old_go && (v & risc_ctrl_go) && !throttle) {
    profiler_push(s->id ? profile_dsp : profile_gpu);
    JagRISC_Run(s, s->slice);
    profiler_pop();
  }
  // Cleared after the run, so any CTRL write wakes a processor that the JR idle-loop test put to
  // sleep.
  s->spinlock = 0;
}

}  // namespace

// The source is always latched, in CTRL bit 6 + source; a source outside -6 to 25 sets no bit.
// With IMASK set nothing else happens. Otherwise IMASK forces bank 0, and pc - 2 is pushed on the
// R31 stack. Control then moves to the processor's own RAM base plus 16 per source, so source 2
// goes to base + 32.
void JagRISC_Interrupt(JagRISCState* s, int32_t source) {
  if (source > 5) print_message("RISC vector > 5  JagRISC_Interrupt");
  const int64_t latch = static_cast<int64_t>(source) + 6;
  if (latch >= 0 && latch <= 31) s->ctrl |= 1u << latch;
  if (s->flags & risc_flags_imask) return;
  s->flags |= risc_flags_imask;
  JagRISC_BankSwitch(s);
  // The push uses R31 of the bank just switched in, lowered by 4 before the 32-bit write.
  s->regs[31] -= 4;
  bus_write32(s->regs[31], s->pc - 2);
  s->spinlock = 0;
  s->pc = (s->id == 0 ? gpu_local_ram_base : dsp_local_ram_base) + 16 * static_cast<uint32_t>(source);
}

// Offsets are byte offsets of 16-bit halves. Offset 0x02 rebuilds the condition bits from the
// three flag bytes, because flags holds none. Offset 0x20 and unknown offsets read 0.
uint32_t JagRISC_regread(JagRISCState* s, uint32_t offset) {
  switch (offset) {
    case 0x00:
      return s->flags >> 16;
    case 0x02:
      return (s->flags & 0xFFF8) | s->z_flag | (s->c_flag << 1) | (s->n_flag << 2);
    case 0x14:
      return s->ctrl >> 16;
    case 0x16:
      return s->ctrl & 0xFFFF;
    case 0x20:
      print_message("RISC machi read");
      return 0;
    case 0x22:
      print_message("RISC machi read");
      return s->mac_hi & 0xFFFF;
    default:
      reg_read_message();
      return 0;
  }
}

// Only the low 16 bits of the value count. Offsets 0x0C and 0x0E are ignored. Offset 0x14 writes
// the high CTRL half directly, without the bank switch or run of 0x16.
void JagRISC_regwrite(JagRISCState* s, uint32_t offset, uint32_t value) {
  const uint32_t v = value & 0xFFFF;
  switch (offset) {
    case 0x00:
      s->flags = (s->flags & 0xFFFF) | (v << 16);
      break;
    case 0x02:
      write_flags(s, v);
      break;
    case 0x0C:
    case 0x0E:
      break;
    case 0x10:
      s->pc = (s->pc & 0xFFFF) | (v << 16);
      break;
    case 0x12:
      s->pc = (s->pc & 0xFFFF0000u) | v;
      break;
    case 0x14:
      if (v & 1) print_message("RISC ctrl bits JagRISC_regwrite");
      s->ctrl = (s->ctrl & 0xFFFF) | (v << 16);
      break;
    case 0x16:
      write_ctrl(s, v);
      break;
    case 0x1C:
      s->divctrl = (s->divctrl & 0xFFFF) | (v << 16);
      break;
    case 0x1E:
      s->divctrl = (s->divctrl & 0xFFFF0000u) | v;
      break;
    default:
      reg_write_message();
      break;
  }
}
