// Handlers of the data movement instructions: MOVE, MOVEA, MOVEQ, MOVEM,
// MOVEP, LEA, PEA, LINK, UNLK and the moves of SR, CCR and USP.
#include <bit>

#include "m68k/cpu/cpu_core.h"
#include "m68k/cpu/table_util.h"

namespace m68k {
namespace {

// Handles every MOVE form: the source is read first with its owed time, then the destination field
// is taken from opcode_after_read's result and not from op directly. Register destinations finish
// here, while memory destinations work out their address and write below.
template <int S, int Ms, int Md>
void move(Ctx* c, uint32_t op) {
  auto [v, t] = read_ea<Ms, S>(c, op & 7, Owed{});
  const uint32_t rd = (opcode_after_read<Ms>(c, op) >> 9) & 7;
  if constexpr (Md == DN) {
    set_d<S>(c, rd, v);
    set_logic_flags<S>(c, v);
  } else if constexpr (Md == AN) {
    // MOVEA sign-extends a word to 32 bits and leaves the condition codes as they were, since
    // set_logic_flags is not called on this path.
    c->a[rd] = sign_extend<S>(v);
  } else {
    uint32_t a;
    if constexpr (Md == PREDEC) {
      // The next opcode is prefetched before the write; a long goes low word first.
      a = c->a[rd] - an_step<S>(rd);
      // The fault branch sets the flags, leaves the register holding the fault address and charges
      // t + 4 before raising. For a long with a = 0x1001, the fault is reported at 0x1003, where
      // the low word goes.
      if (S > 1 && (a & 1)) [[unlikely]] {
        const uint32_t fault = S == 4 ? a + 2 : a;
        c->a[rd] = fault;
        set_logic_flags<S>(c, v);
        c->cycles -= t + 4;
        raise_address_error_at(fault, 0, pc_address(c));
      }
      c->a[rd] = a;
    } else if constexpr (Md == POSTINC) {
      a = c->a[rd];
      // An odd postincrement address raises before the register is stepped, so An still holds the
      // address that faulted.
      if (S > 1 && (a & 1)) [[unlikely]] {
        set_logic_flags<S>(c, v);
        c->cycles -= t;
        raise_address_error(c, a, 0);
      }
      c->a[rd] = a + an_step<S>(rd);
    } else if constexpr (Md == ABSL) {
      // When the write faults, the low address word is still in the prefetch
      // queue; after a source with no bus read the next opcode has been
      // fetched as well.
      a = ea_address<ABSL, S, false>(c, rd);
      // The reported PC is 2 bytes back with 8 extra cycles for a register or immediate source,
      // and 4 bytes back with 4 extra cycles otherwise.
      if (S > 1 && (a & 1)) [[unlikely]] {
        constexpr bool prefetched = Ms == DN || Ms == AN || Ms == IMM;
        set_logic_flags<S>(c, v);
        c->cycles -= t + (prefetched ? 8 : 4);
        raise_address_error_at(a, 0, pc_address(c) - (prefetched ? 2 : 4));
      }
      t += ea_time<ABSL>;
    } else {
      const Timed destination = ea_address<Md, S>(c, rd, t);
      a = destination.value;
      t = destination.owed;
    }
    // The flags are set before the write, in the same order as the fault paths above, which set
    // them before raising.
    set_logic_flags<S>(c, v);
    t = write_mem<S>(c, a, v, t);
  }
  // The 4 added here is the instruction's own cost on top of the time owed by its reads and
  // writes.
  c->cycles -= t + 4;
}

// The data is the opcode's low byte, sign-extended to all 32 bits. For example, 0x70FF puts
// 0xFFFFFFFF in D0 and sets N.
void moveq(Ctx* c, uint32_t op) {
  const uint32_t v = sign_extend<1>(op);
  c->d[(op >> 9) & 7] = v;
  set_logic_flags<4>(c, v);
  c->cycles -= 4;
}

// MOVEM: the addresses of a run of words or longs have one parity, so the
// first access's fault test covers them all.
template <int S, int M>
void movem_to_memory(Ctx* c, uint32_t op) {
  const uint32_t mask = next_word(c);
  Owed t{4};
  const uint32_t r = op & 7;
  if constexpr (M == PREDEC) {
    uint32_t a = c->a[r];
    // The first write, a word or a long's low word, at a - 2.
    if ((a & 1) && mask) [[unlikely]] {
      c->cycles -= t;
      raise_address_error(c, a - 2, 0);
    }
    // Mask bit 0 is A7, bit 15 D0: from A7 down to D0.
    int i = 7;
    // The first register is stored at the highest address. If An itself is in the mask, its
    // starting value is stored, because c->a[r] is written only after both loops.
    for (uint32_t m = mask & 0xFF; m != 0; m >>= 1, --i) {
      if (m & 1) {
        a -= S;
        t = write_even<S>(c, a, c->a[i], t);
      }
    }
    i = 7;
    for (uint32_t m = mask >> 8; m != 0; m >>= 1, --i) {
      if (m & 1) {
        a -= S;
        t = write_even<S>(c, a, c->d[i], t);
      }
    }
    c->a[r] = a;
  } else {
    // Control modes only compute the address, and no register is updated afterwards.
    auto [a, at] = ea_address<M, S>(c, r, t);
    t = at;
    if ((a & 1) && mask) [[unlikely]] {
      c->cycles -= t;
      raise_address_error(c, a, 0);
    }
    // Mask bit 0 is D0, bit 15 A7: from D0 up to A7.
    int i = 0;
    for (uint32_t m = mask & 0xFF; m != 0; m >>= 1, ++i) {
      if (m & 1) {
        t = write_even<S>(c, a, c->d[i], t);
        a += S;
      }
    }
    i = 0;
    for (uint32_t m = mask >> 8; m != 0; m >>= 1, ++i) {
      if (m & 1) {
        t = write_even<S>(c, a, c->a[i], t);
        a += S;
      }
    }
  }
  c->cycles -= t + 4;
}

// Loads the registers of one half of the mask (bit 0 first) from a on, an
// even address; gives the address after them.
template <int S, bool Program>
[[gnu::always_inline]] inline Timed load_registers(Ctx* c, uint32_t* registers, uint32_t half, uint32_t a, Owed t) {
  int i = 0;
  for (uint32_t m = half; m != 0; m >>= 1, ++i) {
    if (m & 1) {
      const auto [word, read] = read_even<S, Program>(c, a, t);
      t = read;
      // Word loads sign-extend into data registers as well, so 0x8000 becomes 0xFFFF8000. For
      // longs the value goes in unchanged.
      registers[i] = sign_extend<S>(word);
      a += S;
    }
  }
  return {a, t};
}

template <int S, int M>
void movem_to_registers(Ctx* c, uint32_t op) {
  const uint32_t mask = next_word(c);
  Owed t{4};
  const uint32_t r = op & 7;
  uint32_t a;
  if constexpr (M == POSTINC) {
    a = c->a[r];
  } else {
    const Timed start = ea_address<M, S>(c, r, t);
    a = start.value;
    t = start.owed;
  }
  if ((a & 1) && mask) [[unlikely]] {
    // On a postincrement fault, An is left 2 past the fault address before the error is raised.
    if constexpr (M == POSTINC) c->a[r] = a + 2;
    c->cycles -= t;
    raise_address_error(c, a, access_read);
  }
  // From D0 up to A7.
  const Timed data = load_registers<S, is_pc_relative(M)>(c, c->d, mask & 0xFF, a, t);
  const Timed address = load_registers<S, is_pc_relative(M)>(c, c->a, mask >> 8, data.value, data.owed);
  // The write-back comes after both loads, so under postincrement a loaded An is overwritten by
  // the final address.
  if constexpr (M == POSTINC) c->a[r] = address.value;
  c->cycles -= address.owed + 8;
}

// MOVEP moves bytes at every other address from d16(An), with the most significant byte first. No
// flags change.
template <int S, bool ToMemory>
void movep(Ctx* c, uint32_t op) {
  uint32_t a = ea_address<D16, 1>(c, op & 7);
  const uint32_t rx = (op >> 9) & 7;
  if constexpr (ToMemory) {
    const uint32_t v = c->d[rx];
    // For a long with D1 = 0x12345678 and a = 0x1000, this writes 0x12 at 0x1000, 0x34 at 0x1002,
    // 0x56 at 0x1004 and 0x78 at 0x1006.
    for (int shift = S * 8 - 8; shift >= 0; shift -= 8, a += 2) write_mem<1>(c, a, v >> shift);
  } else {
    uint32_t v = 0;
    for (int i = 0; i < S; ++i, a += 2) v = (v << 8) | read_mem<1>(c, a);
    // set_d<S> changes only the low S bytes of Dx, so a word MOVEP keeps Dx's upper word.
    set_d<S>(c, rx, v);
  }
  c->cycles -= 4;
}

template <int M>
void lea(Ctx* c, uint32_t op) {
  c->a[(op >> 9) & 7] = ea_address<M, 4, false>(c, op & 7);
  // The address is computed without charging time, so the mode's ea_time is charged here, plus 6
  // for the indexed modes and 4 otherwise.
  c->cycles -= ea_time<M> + ((M == D8X || M == PCD8X) ? 6 : 4);
}

template <int M>
void pea(Ctx* c, uint32_t op) {
  const uint32_t a = ea_address<M, 4>(c, op & 7);
  push_long(c, a);
  c->cycles -= (M == D8X || M == PCD8X) ? 6 : 4;
}

void link(Ctx* c, uint32_t op) {
  const uint32_t r = op & 7;
  const uint32_t disp = sign_extend<2>(next_word(c));
  c->cycles -= 4;
  // For LINK A7, the value pushed is the one A7 will hold after the push. With A7 = 0x2000, LINK
  // A6,#-8 stores A6 at 0x1FFC, sets A6 to 0x1FFC and sets A7 to 0x1FF4.
  push_long(c, r == 7 ? c->a[7] - 4 : c->a[r]);
  c->a[r] = c->a[7];
  c->a[7] += disp;
  c->cycles -= 4;
}

void unlk(Ctx* c, uint32_t op) {
  const uint32_t r = op & 7;
  // For UNLK A7, the final assignment wins, so A7 ends up as the long that was loaded rather than
  // the incremented address.
  c->a[7] = c->a[r];
  const uint32_t v = read_mem<4>(c, c->a[7]);
  c->a[7] += 4;
  c->a[r] = v;
  c->cycles -= 4;
}

template <bool ToUsp>
void move_usp(Ctx* c, uint32_t op) {
  if (!supervisor(c)) return privilege_violation(c);
  // other_sp holds the inactive mode's stack pointer, which in supervisor mode is the user one.
  if constexpr (ToUsp) c->other_sp = c->a[op & 7];
  else c->a[op & 7] = c->other_sp;
  c->cycles -= 4;
}

template <int M>
void move_from_sr(Ctx* c, uint32_t op) {
  if constexpr (M == DN) {
    set_d<2>(c, op & 7, get_sr(c));
    c->cycles -= 6;
  } else {
    const uint32_t a = ea_address<M, 2>(c, op & 7);
    // The memory form reads the destination word before writing SR to it, and the read value is
    // discarded.
    read_mem<2>(c, a);
    write_mem<2>(c, a, get_sr(c));
    c->cycles -= 4;
  }
}

template <int M>
void move_to_ccr(Ctx* c, uint32_t op) {
  set_ccr(c, read_ea<M, 2>(c, op & 7));
  c->cycles -= 12;
}

template <int M>
void move_to_sr(Ctx* c, uint32_t op) {
  if (!supervisor(c)) return privilege_violation(c);
  set_sr(c, read_ea<M, 2>(c, op & 7));
  c->cycles -= 12;
  // check_interrupt runs after the new SR is in place, so it sees the new mask and S bit.
  check_interrupt(c);
}

// Index I = destination mode × mode_count + source mode, which matches the md * mode_count + ms
// lookups in install_move.
template <int S>
inline constexpr auto move_table = handler_array<mode_count * mode_count>([]<int I>() {
  return &move<S, I % mode_count, I / mode_count>;
});
template <int S>
inline constexpr auto movem_store_table = handler_array<mode_count>([]<int M>() { return &movem_to_memory<S, M>; });
template <int S>
inline constexpr auto movem_load_table = handler_array<mode_count>([]<int M>() { return &movem_to_registers<S, M>; });
inline constexpr auto lea_table = handler_array<mode_count>([]<int M>() { return &lea<M>; });
inline constexpr auto pea_table = handler_array<mode_count>([]<int M>() { return &pea<M>; });
inline constexpr auto from_sr_table = handler_array<mode_count>([]<int M>() { return &move_from_sr<M>; });
inline constexpr auto to_ccr_table = handler_array<mode_count>([]<int M>() { return &move_to_ccr<M>; });
inline constexpr auto to_sr_table = handler_array<mode_count>([]<int M>() { return &move_to_sr<M>; });

}  // namespace

void install_move(Handler* t) {
  for (uint32_t op = 0x1000; op < 0x4000; ++op) {
    // A size field of 1 selects byte, 3 selects word and 2 selects long. The destination's mode
    // and register fields, bits 8-6 and 11-9, come in reversed order.
    const int size_field = op >> 12;
    const int ms = mode_of((op >> 3) & 7, op & 7);
    const int md = mode_of((op >> 6) & 7, (op >> 9) & 7);
    // Invalid modes, and destinations numbered past ABSL, are left without a handler. Byte moves
    // also exclude An as source and as destination.
    if (ms < 0 || md < 0 || md > ABSL) continue;
    if (size_field == 1) {
      if (ms == AN || md == AN) continue;
      t[op] = move_table<1>[md * mode_count + ms];
    } else {
      t[op] = size_field == 3 ? move_table<2>[md * mode_count + ms] : move_table<4>[md * mode_count + ms];
    }
  }
  // The MOVEQ entries cover all 8 registers × 256 data bytes, with bit 8 clear.
  for (uint32_t op = 0x7000; op < 0x8000; ++op)
    if (!(op & 0x100)) t[op] = entry<&moveq>;

  for (uint32_t low = 0; low < 0x40; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    if (m < 0) continue;
    // MOVEM stores accept non-PC-relative control modes and predecrement, while loads accept
    // control modes and postincrement. The 0x80 and 0xC0 forms are word and long.
    if ((is_control(m) && !is_pc_relative(m)) || m == PREDEC) {
      t[0x4880 | low] = movem_store_table<2>[m];
      t[0x48C0 | low] = movem_store_table<4>[m];
    }
    if (is_control(m) || m == POSTINC) {
      t[0x4C80 | low] = movem_load_table<2>[m];
      t[0x4CC0 | low] = movem_load_table<4>[m];
    }
    if (is_control(m)) {
      for (uint32_t rx = 0; rx < 8; ++rx) t[0x41C0 | (rx << 9) | low] = lea_table[m];
      t[0x4840 | low] = pea_table[m];
    }
    if (is_data_alterable(m)) t[0x40C0 | low] = from_sr_table[m];
    if (is_data(m)) {
      t[0x44C0 | low] = to_ccr_table[m];
      t[0x46C0 | low] = to_sr_table[m];
    }
  }
  for (uint32_t r = 0; r < 8; ++r) {
    for (uint32_t rx = 0; rx < 8; ++rx) {
      // Bits 7-6 pick the form: 0x00 word to register, 0x40 long to register, 0x80 word to memory,
      // 0xC0 long to memory.
      const uint32_t base = 0x0108 | (rx << 9) | r;
      t[base] = entry<&movep<2, false>>;
      t[base | 0x40] = entry<&movep<4, false>>;
      t[base | 0x80] = entry<&movep<2, true>>;
      t[base | 0xC0] = entry<&movep<4, true>>;
    }
    t[0x4E50 | r] = entry<&link>;
    t[0x4E58 | r] = entry<&unlk>;
    t[0x4E60 | r] = entry<&move_usp<true>>;
    t[0x4E68 | r] = entry<&move_usp<false>>;
  }
}

}  // namespace m68k
