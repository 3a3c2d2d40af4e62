// Handlers of program flow and system control: Bcc, BRA, BSR, DBcc, Scc,
// JMP, JSR, RTS, RTR, RTE, TRAP, TRAPV, STOP, RESET, NOP, and the
// immediate operations on CCR and SR.
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "m68k/cpu/cpu_core.h"
#include "m68k/cpu/table_util.h"

namespace m68k {
namespace {

// A jump to an odd address faults on the first prefetch from it, after the
// instruction's time less the two prefetches.
inline void check_target(Ctx* c, uint32_t target, int32_t before_fault) {
  if (target & 1) [[unlikely]] {
    c->cycles -= before_fault;
    raise_address_error(c, target, access_jump);
  }
}

// Charges the instruction's time, then jumps (a tail call).
inline void jump_checked(Ctx* c, uint32_t target, int32_t total = 10) {
  check_target(c, target, total - 8);
  c->cycles -= total;
  jump_to(c, target);
}

// The table entries' tail, for entries that are not chained<H>: goes on with
// the next instruction.
void no_work(Ctx*, uint32_t) {}
inline void go_on(Ctx* c, uint32_t op) { return chained<&no_work>(c, op); }

// The count less time, stored; whether it went below 0. On ARM the
// subtraction's own N flag, where GCC would compare again.
[[gnu::always_inline]] inline bool charge_runs_out(Ctx* c, int32_t time) {
#if defined(__arm__) && !defined(__thumb__)
  int32_t left = c->cycles;
  bool negative;
  asm("subs %0, %0, %2" : "+r"(left), "=@ccmi"(negative) : "rI"(time));
  c->cycles = left;
  return negative;
#else
  const int32_t left = c->cycles - time;
  c->cycles = left;
  return left < 0;
#endif
}

// check_pc's call. ARMv4T has no call through a register: GCC loads the
// callback, then sets lr and branches; loading the pc from the context
// takes one instruction less. The callbacks are ARM code.
[[gnu::always_inline]] inline uintptr_t call_check_pc(Ctx* c, uintptr_t host) {
#if defined(__arm__) && !defined(__thumb__)
  register uintptr_t r0 asm("r0") = host;
  asm volatile("mov lr, pc\n\tldr pc, %1" : "+r"(r0) : "m"(c->check_pc) : "r1", "r2", "r3", "ip", "lr", "cc", "memory");
  return r0;
#else
  return c->check_pc(host);
#endif
}

// The next instruction's entry, at host address pc, as a jump.
[[gnu::always_inline]] inline void dispatch(Ctx* c, uintptr_t pc) {
  const uint32_t next = code_word(pc);
#if defined(__arm__)
  // As in chained: the next entry's address in r3, not lr.
  register Handler h asm("r3") = opcode_table[next];
  asm("" : "+r"(h));
#else
  const Handler h = opcode_table[next];
#endif
  c->opcode = next;
  c->pc = pc + 2;
  return h(c, next);
}

// Loads the program counter through check_pc as jump_to does, charges the
// instruction's time, and goes on with the next instruction as the tail of
// chained does, with the new program counter and its bounds still in
// registers rather than stored and loaded again.
[[gnu::always_inline]] inline void jump_and_go_on(Ctx* c, uint32_t address, int32_t time) {
  c->fetch_limit = bounds_unknown;
  const uintptr_t pc = call_check_pc(c, static_cast<uintptr_t>(c->mem_base) + address);
  // 0 stays 0: the run loop wants each instruction, and no pc is below it.
  uintptr_t limit = c->chain_limit;
#if defined(__arm__) && !defined(__thumb__)
  // Conditional load and store, where GCC would branch.
  asm("cmp %0, #0\n\t"
      "ldrne %0, %2\n\t"
      "strne %0, %1"
      : "+r"(limit), "+m"(c->chain_limit)
      : "m"(c->fetch_limit)
      : "cc");
#else
  if (limit != 0) {
    limit = c->fetch_limit;
    c->chain_limit = limit;
  }
#endif
  if (charge_runs_out(c, time)) [[unlikely]] {
    c->pc = pc;
    return;
  }
  if (pc >= limit) [[unlikely]] {
    c->pc = pc;
    return;
  }
  return dispatch(c, pc);
}

// Charges time and goes on with the instruction at host address pc (in the
// fetch region), as the tail of chained does, with pc in a register.
[[gnu::always_inline]] inline void go_on_at(Ctx* c, uintptr_t pc, int32_t time) {
  if (charge_runs_out(c, time)) [[unlikely]] {
    c->pc = pc;
    return;
  }
  if (pc >= c->chain_limit) [[unlikely]] {
    c->pc = pc;
    return;
  }
  return dispatch(c, pc);
}

// pc_relative_base(c, pc) in a shift up and one down.
[[gnu::always_inline]] inline uint32_t relative_base(const Ctx* c, uintptr_t pc) {
  const int32_t high = static_cast<int32_t>(static_cast<uint32_t>(pc - static_cast<uintptr_t>(c->mem_base)) << 8);
  return static_cast<uint32_t>(high >> 8);
}

// The same after the odd-target test of jump_checked.
[[gnu::always_inline]] inline void jump_checked_and_go_on(Ctx* c, uint32_t target, int32_t total = 10) {
  check_target(c, target, total - 8);
  return jump_and_go_on(c, target, total);
}

// An entry whose extension word lies past the fetch region: refills first,
// out of line, so that the common path keeps nothing across a call but the
// context.
template <Handler E>
[[gnu::noinline]] void entry_after_refill(Ctx* c, uint32_t op) {
  refill_fetch(c);
  return E(c, op);
}

// The displacement word at host address at, sign-extended: one LDRSH on
// ARM, where GCC otherwise loads it unsigned and extends it in two shifts.
[[gnu::always_inline]] inline uint32_t code_displacement(uintptr_t at) {
#if defined(__arm__) && !defined(__thumb__)
  int32_t w;
  asm("ldrsh %0, [%1]" : "=r"(w) : "r"(at), "m"(*reinterpret_cast<const int16_t*>(at)));
  return static_cast<uint32_t>(w);
#else
  int16_t w;
  std::memcpy(&w, std::assume_aligned<2>(reinterpret_cast<const unsigned char*>(at)), sizeof w);
  return static_cast<uint32_t>(static_cast<int32_t>(w));
#endif
}

// An 8-bit branch to an odd target, or out of the fetch region: out of
// line, so that the common path keeps nothing across a call.
[[gnu::noinline]] void branch_short_far(Ctx* c, uint32_t disp) {
  const uint32_t target = pc_relative_base(c) + sign_extend<1>(disp);
  check_target(c, target, 2);
  jump_to(c, target);
}

// Moves the host pointer by an 8-bit displacement, staying in the region.
inline void branch_short(Ctx* c, uint32_t disp) {
  const uintptr_t next = c->pc + static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int8_t>(disp)));
  if ((disp & 1) || next < c->fetch_start || next >= c->fetch_limit) [[unlikely]]
    return branch_short_far(c, disp);
  c->pc = next;
}

// The same for Bcc.S, as a whole entry.
[[gnu::noinline]] void bcc_short_slow(Ctx* c, uint32_t op) {
  branch_short(c, op & 0xFF);
  c->cycles -= 10;
  return go_on(c, op);
}

// Bcc.S: a table entry of its own, whose common paths call nothing. The
// chain limit is the fetch region's end, or 0 while the run loop wants each
// instruction: a target even, below it and not below the region's start
// goes on at once; any other takes the whole way.
template <int CC>
void bcc_short_entry(Ctx* c, uint32_t op) {
  if (condition<CC>(c)) {
    uintptr_t next = c->pc + static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int8_t>(op)));
    // The target as one value: GCC would keep its two parts for the
    // opcode's load, and save a register for them.
    asm("" : "+r"(next));
    if ((op & 1) || next >= c->chain_limit || next < c->fetch_start) [[unlikely]]
      return bcc_short_slow(c, op);
    if (charge_runs_out(c, 10)) [[unlikely]] {
      c->pc = next;
      return;
    }
    return dispatch(c, next);
  }
  return go_on_at(c, c->pc, 8);
}

// Bcc.W: a table entry of its own, whose taken branch goes on straight
// after check_pc.
template <int CC>
void bcc_word_entry(Ctx* c, uint32_t op) {
  const uintptr_t pc = c->pc;
  if (pc >= c->fetch_limit) [[unlikely]]
    return entry_after_refill<&bcc_word_entry<CC>>(c, op);
  if (condition<CC>(c)) {
    const uint32_t target = relative_base(c, pc) + code_displacement(pc);
    if (target & 1) [[unlikely]]
      check_target(c, target, 2);
    return jump_and_go_on(c, target, 10);
  }
  return go_on_at(c, pc + 2, 12);
}

void bsr_short(Ctx* c, uint32_t op) {
  const uint32_t base = pc_relative_base(c);
  const uint32_t target = base + sign_extend<1>(op);
  push_long(c, pc_address(c));
  check_target(c, target, 2);
  branch_short(c, op & 0xFF);
  c->cycles -= 10;
}

// push_long, its time owed rather than charged.
inline Owed push_long_owed(Ctx* c, uint32_t v) {
  const uint32_t sp = c->a[7] - 4;
  const Owed t = write_mem<4>(c, sp, v, Owed{});
  c->a[7] = sp;
  return t;
}

void bsr_word_entry(Ctx* c, uint32_t) {
  const uint32_t base = pc_relative_base(c);
  const uint32_t disp = sign_extend<2>(next_word(c));
  const Owed pushed = push_long_owed(c, pc_address(c));
  return jump_checked_and_go_on(c, base + disp, 10 + pushed);
}

// DBcc's count, the low word of a data register, taken down by 1 in place;
// whether it was 0 (and is now -1). On ARM the subtraction's own borrow.
inline bool count_down_expires(Ctx* c, uint32_t r) {
  constexpr size_t low_half = std::endian::native == std::endian::little ? 0 : 2;
  unsigned char* const at = std::assume_aligned<2>(reinterpret_cast<unsigned char*>(&c->d[r]) + low_half);
#if defined(__arm__) && !defined(__thumb__)
  uint32_t count;
  bool expired;
  asm("ldrh %0, [%3]\n\t"
      "subs %0, %0, #1\n\t"
      "strh %0, [%3]"
      : "=&r"(count), "=@cccc"(expired), "+m"(*reinterpret_cast<uint16_t*>(at))
      : "r"(at));
  return expired;
#else
  uint16_t count;
  std::memcpy(&count, at, 2);
  const uint16_t next = static_cast<uint16_t>(count - 1);
  std::memcpy(at, &next, 2);
  return count == 0;
#endif
}

// DBcc: a table entry of its own, whose taken branch goes on to the loop's
// first instruction straight after check_pc.
template <int CC>
void dbcc_entry(Ctx* c, uint32_t op) {
  const uintptr_t pc = c->pc;
  if (pc >= c->fetch_limit) [[unlikely]]
    return entry_after_refill<&dbcc_entry<CC>>(c, op);
  if (condition<CC>(c)) return go_on_at(c, pc + 2, 12);
  if (count_down_expires(c, op & 7)) return go_on_at(c, pc + 2, 14);
  // The displacement word's address plus the displacement; the pc stays
  // for the jump to set.
  const uint32_t target = relative_base(c, pc) + code_displacement(pc);
  if (target & 1) [[unlikely]]
    check_target(c, target, 2);
  return jump_and_go_on(c, target, 10);
}

template <int CC, int M>
void scc(Ctx* c, uint32_t op) {
  const bool t = condition<CC>(c);
  if constexpr (M == DN) {
    set_d<1>(c, op & 7, t ? 0xFF : 0);
    c->cycles -= t ? 6 : 4;
  } else {
    const uint32_t a = ea_address<M, 1>(c, op & 7);
    read_mem<1>(c, a);
    write_mem<1>(c, a, t ? 0xFF : 0);
    c->cycles -= 4;
  }
}

template <int M>
inline constexpr int32_t jmp_time = M == IND ? 8 : M == ABSL ? 12 : (M == D8X || M == PCD8X) ? 14 : 10;

template <int M>
void jmp_entry(Ctx* c, uint32_t op) {
  const uint32_t target = ea_address<M, 4, false>(c, op & 7);
  return jump_checked_and_go_on(c, target, jmp_time<M>);
}

template <int M>
void jsr_entry(Ctx* c, uint32_t op) {
  const uint32_t target = ea_address<M, 4, false>(c, op & 7);
  check_target(c, target, jmp_time<M> - 8);
  const Owed pushed = push_long_owed(c, pc_address(c));
  return jump_and_go_on(c, target, jmp_time<M> + pushed);
}

void rts_entry(Ctx* c, uint32_t) {
  const auto [target, read] = read_mem<4>(c, c->a[7], Owed{});
  c->a[7] += 4;
  return jump_checked_and_go_on(c, target, read + 8);
}

void rtr(Ctx* c, uint32_t) {
  const uint32_t ccr = read_mem<2>(c, c->a[7]);
  const uint32_t target = read_mem<4>(c, c->a[7] + 2);
  c->a[7] += 6;
  set_ccr(c, ccr);
  jump_checked(c, target, 8);
}

void rte(Ctx* c, uint32_t) {
  if (!supervisor(c)) return privilege_violation(c);
  const uint32_t sr = read_mem<2>(c, c->a[7]);
  const uint32_t target = read_mem<4>(c, c->a[7] + 2);
  c->a[7] += 6;
  set_sr(c, sr);
  jump_checked(c, target, 8);
  check_interrupt(c);
}

void trap(Ctx* c, uint32_t op) { trap_exception(c, 32 + (op & 15), 34); }

void trapv(Ctx* c, uint32_t) {
  if (flag_v_set(c)) trap_exception(c, 7, 34);
  else c->cycles -= 4;
}

void stop(Ctx* c, uint32_t) {
  if (!supervisor(c)) return privilege_violation(c);
  const uint32_t sr = next_word(c);
  set_sr(c, sr);
  c->state_flags |= m68k_state_stopped;
  c->cycles = -4;
}

void reset(Ctx* c, uint32_t) {
  if (!supervisor(c)) return privilege_violation(c);
  if (c->reset_callback) c->reset_callback();
  c->cycles -= 132;
}

void nop(Ctx* c, uint32_t) { c->cycles -= 4; }

enum CcrOp : int { CCR_OR, CCR_AND, CCR_EOR };

template <int Op>
inline uint32_t apply(uint32_t v, uint32_t imm) {
  if constexpr (Op == CCR_OR) return v | imm;
  else if constexpr (Op == CCR_AND) return v & imm;
  else return v ^ imm;
}

template <int Op>
void ccr_immediate(Ctx* c, uint32_t) {
  const uint32_t imm = next_word(c);
  set_ccr(c, apply<Op>(get_ccr(c), imm & 0xFF));
  c->cycles -= 20;
}

template <int Op>
void sr_immediate(Ctx* c, uint32_t) {
  if (!supervisor(c)) return privilege_violation(c);
  const uint32_t imm = next_word(c);
  set_sr(c, apply<Op>(get_sr(c), imm));
  c->cycles -= 20;
  check_interrupt(c);
}

// Tables of entries that are not chained<H>: each does its own tail.
template <int N, typename F>
constexpr std::array<Handler, N> entry_array(F) {
  return []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<Handler, N>{F{}.template operator()<I>()...};
  }(std::make_integer_sequence<int, N>{});
}
inline constexpr auto bcc_short_table = entry_array<16>([]<int CC>() { return &bcc_short_entry<CC>; });
inline constexpr auto bcc_word_table = entry_array<16>([]<int CC>() { return &bcc_word_entry<CC>; });
inline constexpr auto dbcc_table = entry_array<16>([]<int CC>() { return &dbcc_entry<CC>; });
inline constexpr auto scc_table =
    handler_array<16 * mode_count>([]<int I>() { return &scc<I / mode_count, I % mode_count>; });
inline constexpr auto jmp_table = entry_array<mode_count>([]<int M>() { return &jmp_entry<M>; });
inline constexpr auto jsr_table = entry_array<mode_count>([]<int M>() { return &jsr_entry<M>; });

}  // namespace

void install_flow(Handler* t) {
  for (uint32_t op = 0x6000; op < 0x7000; ++op) {
    const uint32_t cc = (op >> 8) & 15;
    const bool word = (op & 0xFF) == 0;
    if (cc == 1) t[op] = word ? &bsr_word_entry : entry<&bsr_short>;
    else t[op] = word ? bcc_word_table[cc] : bcc_short_table[cc];
  }
  for (uint32_t cc = 0; cc < 16; ++cc) {
    for (uint32_t low = 0; low < 0x40; ++low) {
      const int m = mode_of((low >> 3) & 7, low & 7);
      if (is_data_alterable(m)) t[0x50C0 | (cc << 8) | low] = scc_table[cc * mode_count + m];
    }
    for (uint32_t r = 0; r < 8; ++r) t[0x50C8 | (cc << 8) | r] = dbcc_table[cc];
  }
  for (uint32_t low = 0; low < 0x40; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    if (!is_control(m)) continue;
    t[0x4EC0 | low] = jmp_table[m];
    t[0x4E80 | low] = jsr_table[m];
  }
  for (uint32_t v = 0; v < 16; ++v) t[0x4E40 | v] = entry<&trap>;
  t[0x4E70] = entry<&reset>;
  t[0x4E71] = entry<&nop>;
  t[0x4E72] = entry<&stop>;
  t[0x4E73] = entry<&rte>;
  t[0x4E75] = &rts_entry;
  t[0x4E76] = entry<&trapv>;
  t[0x4E77] = entry<&rtr>;
  t[0x003C] = entry<&ccr_immediate<CCR_OR>>;
  t[0x023C] = entry<&ccr_immediate<CCR_AND>>;
  t[0x0A3C] = entry<&ccr_immediate<CCR_EOR>>;
  t[0x007C] = entry<&sr_immediate<CCR_OR>>;
  t[0x027C] = entry<&sr_immediate<CCR_AND>>;
  t[0x0A7C] = entry<&sr_immediate<CCR_EOR>>;
}

}  // namespace m68k
