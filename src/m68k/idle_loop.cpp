// Busy-wait loops: recognised by decoding, proven by running a pass.
//
// The decoder accepts loops of up to four compares and tests (CMP, CMPA,
// CMPI, TST, BTST) ended by a Bcc or BRA back to the first of them. None of
// these writes memory or a register, so every operand address is fixed for
// the slice and is checked once to be plain RAM or ROM. The interpreter then
// runs the passes, so all timing stays its own: a pass that ends at the
// loop's head with every register and flag as it began repeats unchanged
// until the slice runs out.
#include "m68k/idle_loop.h"

#include <array>

#include "core/memory.h"

uint32_t m68k_idle_passes_skipped;

namespace {

using Ctx = m68k_cpu_context;

constexpr int max_tests = 4;

uint32_t sign_extend_word(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
uint32_t sign_extend_byte(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }

uint32_t pc_of(const Ctx* c) { return static_cast<uint32_t>(c->pc - static_cast<uintptr_t>(c->mem_base)) & bus_address_mask; }

// Memory whose reads have no effect and whose contents only the 68000
// changes during a slice.
bool plain_word_page(uint32_t address) {
  const bus_read_handler h = read16_pages[(address & bus_address_mask) >> 8];
  return h == ram_read16 || h == ram_mirror_read16 || h == rom_read16;
}
bool plain_byte_page(uint32_t address) {
  const bus_read_handler h = read8_pages[(address & bus_address_mask) >> 8];
  return h == ram_read8 || h == ram_mirror_read8 || h == rom_read8;
}

bool plain_operand(uint32_t address, int size) {
  if (size == 1) return plain_byte_page(address);
  if (address & 1) return false;  // an address error, not a loop
  return plain_word_page(address) && (size == 2 || plain_word_page(address + 2));
}

// Instruction words read from plain memory only.
struct code_reader {
  uint32_t address;
  bool ok = true;

  uint32_t word() {
    const uint32_t a = address & bus_address_mask;
    address += 2;
    if (!plain_word_page(a)) {
      ok = false;
      return 0;
    }
    return read16_pages[a >> 8](a) & 0xFFFFu;
  }
  uint32_t long_word() {
    const uint32_t high = word();
    return (high << 16) | word();
  }
};

// The addressing modes an instruction accepts.
enum ea_class : unsigned {
  ea_data_register = 1,
  ea_address_register = 2,
  ea_memory = 4,  // (An), d16(An), d8(An,Xn), absolute
  ea_pc_relative = 8,
  ea_immediate = 16,
};

uint32_t index_value(const Ctx* c, uint32_t extension) {
  const uint32_t r = (extension >> 12) & 15;
  uint32_t x = r < 8 ? c->d[r] : c->a[r - 8];
  if (!(extension & 0x800)) x = sign_extend_word(x);
  return x + sign_extend_byte(extension);
}

// Reads the extension words of the effective address `field` (mode and
// register, 6 bits) of a `size`-byte operand; false unless the mode is
// allowed and a memory operand lies in plain memory. (An)+ and -(An) change
// the register, so they never are.
bool readable_operand(const Ctx* c, uint32_t field, int size, unsigned allowed, code_reader& code) {
  const uint32_t mode = (field >> 3) & 7;
  const uint32_t r = field & 7;
  uint32_t address;
  switch (mode) {
    case 0:
      return (allowed & ea_data_register) != 0;
    case 1:
      return (allowed & ea_address_register) != 0;
    case 2:
      if (!(allowed & ea_memory)) return false;
      address = c->a[r];
      break;
    case 5:
      if (!(allowed & ea_memory)) return false;
      address = c->a[r] + sign_extend_word(code.word());
      break;
    case 6:
      if (!(allowed & ea_memory)) return false;
      address = c->a[r] + index_value(c, code.word());
      break;
    case 7:
      if (r <= 1) {
        if (!(allowed & ea_memory)) return false;
        address = r == 0 ? sign_extend_word(code.word()) : code.long_word();
      } else if (r <= 3) {
        if (!(allowed & ea_pc_relative)) return false;
        const uint32_t base = code.address;  // the extension word's own address
        const uint32_t extension = code.word();
        address = base + (r == 2 ? sign_extend_word(extension) : index_value(c, extension));
      } else if (r == 4) {
        if (!(allowed & ea_immediate)) return false;
        if (size == 4) code.long_word();
        else code.word();
        return code.ok;
      } else {
        return false;
      }
      break;
    default:
      return false;
  }
  return code.ok && plain_operand(address, size);
}

enum class kind { other, test, branch };

struct decoded {
  kind what = kind::other;
  uint32_t length = 0;
  uint32_t target = 0;  // of a branch
};

// The compares and tests, none of which writes memory or a register: the
// opcode bits, the operand's size, the addressing modes it takes, and the
// immediate words ahead of the operand's extension words.
struct test_form {
  uint16_t mask;
  uint16_t match;
  uint8_t size;
  uint8_t allowed;
  uint8_t leading_words;
};

constexpr unsigned data = ea_data_register | ea_memory | ea_pc_relative | ea_immediate;
constexpr unsigned data_alterable = ea_data_register | ea_memory;
constexpr unsigned any = data | ea_address_register;

constexpr std::array<test_form, 13> test_forms = {{
    {0xF1C0, 0xB000, 1, data, 0},                             // CMP.B <ea>,Dn
    {0xF1C0, 0xB040, 2, any, 0},                              // CMP.W <ea>,Dn
    {0xF1C0, 0xB080, 4, any, 0},                              // CMP.L <ea>,Dn
    {0xF1C0, 0xB0C0, 2, any, 0},                              // CMPA.W <ea>,An
    {0xF1C0, 0xB1C0, 4, any, 0},                              // CMPA.L <ea>,An
    {0xFFC0, 0x0C00, 1, data_alterable, 1},                   // CMPI.B #,<ea>
    {0xFFC0, 0x0C40, 2, data_alterable, 1},                   // CMPI.W #,<ea>
    {0xFFC0, 0x0C80, 4, data_alterable, 2},                   // CMPI.L #,<ea>
    {0xFFC0, 0x4A00, 1, data_alterable, 0},                   // TST.B <ea>
    {0xFFC0, 0x4A40, 2, data_alterable, 0},                   // TST.W <ea>
    {0xFFC0, 0x4A80, 4, data_alterable, 0},                   // TST.L <ea>
    {0xFFC0, 0x0800, 1, data_alterable | ea_pc_relative, 1},  // BTST #n,<ea>
    {0xF1C0, 0x0100, 1, data, 0},                             // BTST Dn,<ea>
}};

// The instruction at `address`: a compare or test of plain memory, a
// conditional branch or BRA, or anything else.
decoded decode(const Ctx* c, uint32_t address) {
  code_reader code{address};
  const uint32_t op = code.word();
  if (!code.ok) return {};
  if ((op & 0xF000) == 0x6000) {
    if (((op >> 8) & 15) == 1) return {};  // BSR
    const uint32_t displacement = (op & 0xFF) == 0 ? sign_extend_word(code.word()) : sign_extend_byte(op);
    if (!code.ok) return {};
    return {kind::branch, code.address - address, (address + 2 + displacement) & bus_address_mask};
  }
  for (const test_form& f : test_forms) {
    if ((op & f.mask) != f.match) continue;
    for (int i = 0; i < f.leading_words; ++i) code.word();
    if (!readable_operand(c, op & 0x3F, f.size, f.allowed, code) || !code.ok) return {};
    return {kind::test, code.address - address, 0};
  }
  return {};
}

// A loop [head, end): tests from the head, then the branch back to it.
struct loop {
  uint32_t head;
  uint32_t end;
  int instructions;
};

bool inside(const loop& l, uint32_t address) { return address >= l.head && address < l.end; }

// The loop the program counter is in, from its head or any of its
// instructions.
bool find_loop(const Ctx* c, uint32_t pc, loop& found) {
  uint32_t at = pc;
  for (int n = 0; n <= max_tests; ++n) {
    const decoded d = decode(c, at);
    if (d.what == kind::other) return false;
    if (d.what == kind::test) {
      at += d.length;
      continue;
    }
    // The branch: back to the pc or before it, through tests only.
    if (d.target > pc || (d.target & 1)) return false;
    uint32_t from = d.target;
    int count = 0;
    while (from < pc) {
      const decoded e = decode(c, from);
      if (e.what != kind::test || ++count + n > max_tests) return false;
      from += e.length;
    }
    if (from != pc) return false;
    found = {d.target, at + d.length, count + n + 1};
    return true;
  }
  return false;
}

// Nothing for the interpreter to do before the slice's first instruction:
// no interrupt above the mask (level 7 always is), no STOP, no trace.
bool undisturbed(const Ctx* c) {
  const uint32_t mask = c->status_high & 7u;
  const bool interrupt = c->irq != 0 && (c->irq >= 7 || c->irq > mask);
  return !interrupt && c->state_flags == 0 && (c->status_high & 0x80u) == 0 && c->single_step == 0;
}

// One instruction, as the slice runs it: the count goes down by its time.
// The count is 0 or more before it, so the sum cannot overflow.
void step(Ctx* c) {
  const int32_t left = c->cycles;
  c->cycles = 0;
  m68k_execute(c);
  c->cycles += left;
}

// What a pass must leave as it found: the registers, the flags, the status.
struct snapshot {
  std::array<uint32_t, 8> d;
  std::array<uint32_t, 8> a;
  uintptr_t pc;
  uint32_t other_sp;
  uint32_t x_flag;
  int32_t state_flags;
  uint8_t status_high;
  uint8_t flags;
  uint8_t irq;

  bool operator==(const snapshot&) const = default;
};

snapshot snap(const Ctx* c) {
  snapshot s{};
  for (int i = 0; i < 8; ++i) {
    s.d[i] = c->d[i];
    s.a[i] = c->a[i];
  }
  s.pc = c->pc;
  s.other_sp = c->other_sp;
  s.x_flag = c->x_flag;
  s.state_flags = c->state_flags;
  s.status_high = c->status_high;
  s.flags = c->flags;
  s.irq = c->irq;
  return s;
}

enum class pass_end { over, left_loop, at_head };

// Runs instructions while the slice lasts until the program counter is at
// the loop's head again, at most one pass.
pass_end run_to_head(Ctx* c, const loop& l) {
  for (int n = 0; n < l.instructions; ++n) {
    step(c);
    if (c->cycles < 0) return pass_end::over;
    const uint32_t pc = pc_of(c);
    if (pc == l.head) return pass_end::at_head;
    if (!inside(l, pc)) return pass_end::left_loop;
  }
  return pass_end::left_loop;
}

}  // namespace

bool run_idle_loop(Ctx* c) {
  if (c->cycles < 0 || !undisturbed(c)) return false;
  loop l;
  if (!find_loop(c, pc_of(c), l)) return false;
  if (pc_of(c) != l.head) {
    const pass_end e = run_to_head(c, l);
    if (e != pass_end::at_head) return e == pass_end::over;
  }
  // The first pass sets the loop's own flags; the second, if needed, shows
  // that it keeps them.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const snapshot before = snap(c);
    const int32_t start = c->cycles;
    const pass_end e = run_to_head(c, l);
    if (e != pass_end::at_head) return e == pass_end::over;
    const int32_t pass = start - c->cycles;
    if (pass > 0 && snap(c) == before) {
      const int32_t passes = c->cycles / pass;
      c->cycles -= passes * pass;
      m68k_idle_passes_skipped += static_cast<uint32_t>(passes);
      return false;
    }
  }
  return false;
}
