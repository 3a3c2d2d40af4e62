// Tom's debugging dumps.
#include "tom/tom_dump.h"

#include <algorithm>
#include <string>

#include "core/console.h"
#include "core/memory.h"
#include "tom/renderer/object_processor.h"
#include "tom/tom.h"

namespace {

// Gives name when the bit is set and "" otherwise, so the %s fields print only the set flags; INT1
// 0x0005 prints "VBLANK HBLANK ".
const char* flag(uint32_t value, uint32_t bit, const char* name) { return (value >> bit) & 1 ? name : ""; }

// These casts make the arguments match the %X and %d conversions of the variadic printers.
unsigned u(uint32_t v) { return static_cast<unsigned>(v); }
int s(uint32_t v) { return static_cast<int>(v); }

// Follows the list as the renderer reads it. Links are followed in a loop,
// branches by recursion; a cycle or an absurdly deep tree ends the dump
// after as many objects as a line of the renderer may visit.
class list_dumper {
 public:
  // lines_ is 2 when bit 0 of VP is set and 1 otherwise; it divides each object's YPOS and each
  // scaled height.
  explicit list_dumper(dump_printer print) : print_(print), lines_(tom->VP & 1 ? 2 : 1) {}

  // budget_ is shared by the loop and every recursive call, so the objects printed across all
  // branches together never exceed op::max_objects_per_line.
  void dump(const std::string& prefix, uint32_t address, uint32_t depth) {
    const char* p = prefix.c_str();
    while (budget_ > 0) {
      --budget_;
      if (address >= op::ram_bytes) return print_("%s*** NOT RAM ***", p);
      op_object o;
      // Reads the object's words from the address rounded down to even; each word address is
      // masked with op::ram_word_mask, so an object near the top of RAM wraps to its start.
      for (uint32_t i = 0; i < o.w.size(); ++i) o.w[i] = load_host_word(jaguar_ram, ((address & ~1u) + 2 * i) & op::ram_word_mask);
      const int y = s(o.ypos() / lines_);
      switch (o.type()) {
        case op_bitmap:
        case op_scale: {
          const uint32_t bpp = o.bits_per_pixel();
          const bool scaled = o.type() == op_scale;
          // Unscaled bitmaps print their stored height; scaled ones divide it by lines_.
          const int height = s(scaled ? o.height() / lines_ : o.height());
          const char* hflip = flag(o.w[5], 13, "HFLIP ");
          const char* rmw = flag(o.w[5], 14, "RMW ");
          const char* trans = flag(o.w[5], 15, "TRANS ");
          const char* hog = o.release() ? "" : "HOG ";
          if (!scaled) {
            // The width in pixels is iwidth * 64 / bpp (iwidth 10 at 16 bpp prints 40), the stride
            // is dwidth * 8 and the index is doubled.
            print_("%s%8.8X BITMAP: (%d,%d) (%d,%d) from %8.8X (%dbpp pitch %d, stride 0x%4.4X, index %2.2X) 1st %d "
                   "%s%s%s%s",
                   p, u(address), o.x(), y, s(o.iwidth() * 64 / bpp), height, u(o.data()), s(bpp), s(o.pitch()),
                   u(o.dwidth() * 8), u(o.index() * 2), s(o.firstpix()), hflip, rmw, trans, hog);
          } else {
            print_("%s%8.8X SCALE: (%d,%d) (%d,%d) from %8.8X (%dbpp pitch %d, stride 0x%4.4X, index %2.2X) 1st %d "
                   "%s%s%s%s scale (%f,%f) rem %f",
                   p, u(address), o.x(), y, s(o.iwidth() * 64 / bpp), height, u(o.data()), s(bpp),
                   s(o.pitch()), u(o.dwidth() * 8), u(o.index() * 2), s(o.firstpix()), hflip, rmw, trans, hog,
                   o.hscale() / 32.0, o.vscale() / 32.0, o.remainder() / 32.0);
          }
          // Bitmap and scale objects continue at their link in the same loop at the same depth.
          address = o.link();
          break;
        }
        case op_gpu:
          return print_("%s%8.8X GPU", p, u(address));
        case op_branch: {
          // cc() indexes this four-entry table.
          static constexpr const char* conditions[] = {"V==L", "V>L", "V<L", "OP"};
          print_("%s%8.8X BRANCH: VCNT %d %s", p, u(address), y, conditions[o.cc()]);
          // The branch target is dumped indented two more spaces until max_depth; the walk then
          // continues with the object 8 bytes on.
          if (depth < max_depth) dump(prefix + "  ", o.link(), depth + 1);
          address += 8;
          break;
        }
        case op_stop:
          return print_("%s%8.8X STOP: %4.4X%4.4X%4.4X%4.4X", p, u(address), u(o.w[0]), u(o.w[1]), u(o.w[2]),
                        u(o.w[3]));
        default:
          return print_("%s%8.8X Unknown", p, u(address));
      }
    }
  }

 private:
  static constexpr uint32_t max_depth = 256;
  dump_printer print_;
  uint32_t lines_;
  uint32_t budget_ = op::max_objects_per_line;
};

}  // namespace

void dump_tom_registers_with(dump_printer print) {
  const tom_struct& t = *tom;
  print("INT1 %4.4X %s%s%s%s%s  INTV %4.4X  VI %4.4X  PIT %8.8X", u(t.INT1), flag(t.INT1, 0, "VBLANK "),
        flag(t.INT1, 1, "GPU "), flag(t.INT1, 2, "HBLANK "), flag(t.INT1, 3, "TIMER "), flag(t.INT1, 4, "DSP "),
        u(t.INTV), u(t.VI), static_cast<unsigned>(t.PIT));
  print("VMODE %4.4X  GENLOCK %4.4X  OLP %4.4X%4.4X", u(t.VMODE), u(t.GENLOCK), u(t.OLP_high), u(t.OLP_low));
  print("HP %d  HVS %d  HEQ %d  HBE %d  HDB1 %d  HDB2 %d  HDE %d  HBB %d  HS %d", t.HP, t.HVS, t.HEQ, t.HBE, t.HDB1,
        t.HDB2, t.HDE, t.HBB, t.HS);
  print("VP %d  VBB %d  VBE %d  VS %d  VDB %d  VDE %d  VEB %d  VEE %d", t.VP, t.VBB, t.VBE, t.VS, t.VDB, t.VDE, t.VEB,
        t.VEE);
}

void dump_display_mode_with(dump_printer print) {
  const tom_struct& t = *tom;
  // The list pointer is built from its two halves; 0 means there is no list, and the function
  // prints "None".
  const uint32_t olp = (uint32_t{t.OLP_high} << 16) | t.OLP_low;
  if (olp == 0) return print("None");
  static constexpr const char* formats[] = {"CrY", "RGB24", "Direct", "RGB16"};
  // Cycles per pixel are (VMODE >> 9) + 1, so VMODE 0x0400 gives 3.
  const int p = (t.VMODE >> 9) + 1;
  const int cycles = t.HDE - t.HDB1;
  // The visible width is the overlap of [max(HBE, HDB1), min(HBB, HDE)), in cycles, before
  // division by p.
  const int visible = std::min<int>(t.HBB, t.HDE) - std::max<int>(t.HBE, t.HDB1);
  // For example, VDB 40, VDE 520 and VBB 600 give 520 - 38 = 482, printed halved as 241.
  const int height = std::min<int>(t.VDE, t.VBB + 2) - (t.VDB - 2);
  print("Cycles/pixel %d, cycles/line %d, OP screen width %d, visible screen width %d, screen height %d, format %s", p,
        cycles, cycles / p, visible / p, height / 2, formats[(t.VMODE & 6) >> 1]);
  dump_object_list_with(print, "", olp);
}

void dump_object_list_with(dump_printer print, const char* prefix, uint32_t address) {
  // A fresh dumper per call restarts the object budget.
  list_dumper(print).dump(prefix, address, 0);
}

void dump_tom_registers() { dump_tom_registers_with(dump_printf); }
void dump_display_mode() { dump_display_mode_with(dump_printf); }
void dump_object_list(const char* prefix, uint32_t address) { dump_object_list_with(dump_printf, prefix, address); }

// Passes the record, gpu_state and the bank flag to JagRISC_Dump.
void dump_gpu_state(risc_debug_record* record, uint32_t other_bank) { JagRISC_Dump(record, &gpu_state, other_bank); }

void copy_gpu_debug_state(risc_debug_record* record) {
  record->pc = gpu_state.pc;
  // Only bit 0 of ctrl is reported as running.
  record->running = gpu_state.ctrl & 1;
}
