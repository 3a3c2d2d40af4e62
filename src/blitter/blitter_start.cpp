// Command start: the checks of unsupported features, the choice of loop and
// the cycle cost.
#include "blitter/blitter.h"
#include "blitter/blitter_internal.h"
#include "core/console.h"
#include "core/settings.h"

namespace {

// The message of the first unsupported feature of the command, or nullptr.
const char* rejection(const blitter_record& r) {
  const uint32_t cmd = r.B_CMD;
  if (cmd & SRCENZ) return "Blitter Z mode";
  if (cmd & (DSTENZ | DSTWRZ)) return "Blitter Z modes";
  if (cmd & (TOPBEN | TOPNEN)) return "Blitter intensity carry";
  if (cmd & ADDDSEL) return "Blitter cmd bit 17";
  if (cmd & ZMODE) return "Blitter funky Z moding";
  if (cmd & CMPDST) return "Blitter CMPDST";
  if (cmd & BCOMPEN) return "Blitter bit compare";
  if (cmd & BKGWREN) return "Blitter BKGWREN";
  constexpr uint32_t pitch = 7;
  constexpr uint32_t z_offset = 7u << 6;
  constexpr uint32_t subtract = 3u << 19;
  if (r.A1_FLAGS & pitch) return "Blitter pitch increment";
  if (r.A1_FLAGS & z_offset) return "Blitter Z offset";
  if (r.A2_FLAGS & pitch) return "Blitter pitch increment";
  if (r.A2_FLAGS & z_offset) return "Blitter Z offset";
  if (r.A1_FLAGS & subtract) return "Blitter funky inc modes";
  if (r.A2_FLAGS & subtract) return "Blitter funky inc modes";
  if (r.B_STOP & 4) return "Blitter collision stop";
  if ((cmd & GOURD) && ((r.B_IINC >> 24) != 0 || (r.B_PATD[3] & 0xFF) != 0)) return "Blitter chroma changes";
  return nullptr;
}

// Cycles charged for a command: one per pixel; with a source two, or six
// when the two bases lie in different 64 KB blocks; a quarter when A1 is in
// phrase mode. Wraps at 32 bits.
uint32_t command_cost(const blitter_record& r) {
  uint32_t per_pixel = 1;
  if (r.B_CMD & SRCEN) per_pixel = (r.A1_BASE >> 16) == (r.A2_BASE >> 16) ? 2 : 6;
  uint32_t cost = static_cast<uint32_t>(r.B_COUNT.inner) * r.B_COUNT.outer * per_pixel;
  if (blitter_detail::x_add_mode_of(r.A1_FLAGS) == blitter_detail::add_phrase) cost >>= 2;
  return cost;
}

}  // namespace

void blitter_start() {
  if (verbose) dump_blitter_registers();
  if (const char* message = rejection(blitter_struct)) {
    print_message(message);
    return;
  }
  profiler_push(profile_blitter_specialised);
  const blit_loop loop = blitter_choose_loop();
  if (loop == blit_generic) profiler_switch(profile_blitter_generic);
  loop();
  const uint32_t cost = command_cost(blitter_struct);
  blitter_frame_cycles += cost;
  blitter_struct.blitter_busy =
      static_cast<int32_t>(static_cast<uint32_t>(blitter_struct.blitter_busy) + cost);
  profiler_pop();
}
