// Debug reads, the disassembler and the state dump.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory.h"
#include "risc/risc.h"
#include "risc/risc_opcodes.h"
#include "risc/risc_templates.h"

// When outcome is not null it receives the read's outcome code. Disassemble treats a nonzero code
// as a failed read and prints that code's name.
uint32_t JagRISC_PeekWord(uint32_t address, uint32_t* outcome) { return range_list_read16(address, outcome); }

// Always writes exactly two digits, so 105 prints as "05".
void JagRISC_PutTwoDigits(char*& cursor, uint32_t value) {
  *cursor++ = static_cast<char>('0' + value / 10 % 10);
  *cursor++ = static_cast<char>('0' + value % 10);
}

namespace {

void put_text(char*& cursor, const char* text) {
  while (*text) *cursor++ = *text++;
}

bool is_movei(uint32_t word) { return risc_opcode_of(word) == risc_opcode::MOVEI; }

}  // namespace

// A template operand is a tag followed by '0' for field 1 (bits 9-5) or another character for
// field 2 (bits 4-0). K prints the 32-bit immediate from the two words after a MOVEI, taking the
// high word from address + 4. An unknown tag ends the process.
void JagRISC_FormatOperand(char*& cursor, const char* operand, uint32_t word, uint32_t address) {
  const uint32_t v = operand[1] == '0' ? (word >> 5) & 31 : word & 31;
  switch (operand[0]) {
    case 'R':
      put_text(cursor, "R");
      JagRISC_PutTwoDigits(cursor, v);
      break;
    case 'I':
      put_text(cursor, "(R");
      JagRISC_PutTwoDigits(cursor, v);
      put_text(cursor, ")");
      break;
    case '#':
      put_text(cursor, "#");
      JagRISC_PutTwoDigits(cursor, v);
      break;
    case 'Q':
      put_text(cursor, "#");
      // A quick field of 0 stands for 32.
      JagRISC_PutTwoDigits(cursor, v == 0 ? 32 : v);
      break;
    case '-':
      put_text(cursor, "#");
      JagRISC_PutTwoDigits(cursor, v == 0 ? 0 : 32 - v);
      break;
    case '4':
    case '5':
      put_text(cursor, operand[0] == '4' ? "(R14+" : "(R15+");
      JagRISC_PutTwoDigits(cursor, v);
      put_text(cursor, ")");
      break;
    case '$':
    case '%':
      put_text(cursor, operand[0] == '$' ? "(R14+R" : "(R15+R");
      JagRISC_PutTwoDigits(cursor, v);
      put_text(cursor, ")");
      break;
    case 'C':
      put_text(cursor, risc_disasm_strings[risc_condition_names_at + v]);
      break;
    case 'K': {
      const uint32_t high = JagRISC_PeekWord(address + 4, nullptr);
      const uint32_t low = JagRISC_PeekWord(address + 2, nullptr);
      cursor += std::sprintf(cursor, "#%4.4X%4.4X", high, low);
      break;
    }
    case 'O': {
      // Field 30 reads as -2, so at address 0x100 the target is 0x100 + 2 - 4 = 0xFE.
      const int32_t offset = v < 16 ? static_cast<int32_t>(v) : static_cast<int32_t>(v) - 32;
      cursor += std::sprintf(cursor, "%6.6X", address + 2 + static_cast<uint32_t>(2 * offset));
      break;
    }
    case 'P':
      put_text(cursor, "PC");
      break;
    case 'X':
      break;
    default:
      std::exit(-1);
  }
}

// Writes a listing line and moves address past the instruction: 6 bytes past a MOVEI, 2 past
// anything else, and 2 after a failed read.
void JagRISC_Disassemble(char* buffer, uint32_t id, uint32_t& address) {
  uint32_t outcome = 0;
  const uint32_t word = JagRISC_PeekWord(address, &outcome);
  char* cursor = buffer;
  cursor += std::sprintf(cursor, "%6.6X ", address);
  if (outcome != 0) {
    put_text(cursor, risc_disasm_strings[risc_outcome_names_at + outcome]);
    *cursor = 0;
    address += 2;
    return;
  }
  const char* t = risc_disasm_strings[risc_opcode_of(word)];
  // A template starting with '/' holds a GPU text and a DSP text; id 1 takes the text after the
  // next '/'.
  if (*t == '/') {
    ++t;
    if (id == 1) t = std::strchr(t, '/') + 1;
  }
  while (*t != ' ') *cursor++ = *t++;
  while (*t == ' ') *cursor++ = *t++;
  JagRISC_FormatOperand(cursor, t, word, address);
  // A ',' two characters into the first operand marks a second operand at offset 3.
  if (t[2] == ',') {
    *cursor++ = ',';
    JagRISC_FormatOperand(cursor, t + 3, word, address);
  }
  *cursor = 0;
  address += is_movei(word) ? 6 : 2;
}

namespace {

// Source names by interrupt number; the GPU's entry 5 is empty, so its bits print nothing.
constexpr const char* gpu_sources[6] = {"68K ", "DSP ", "PIT ", "OP ", "BLT ", ""};
constexpr const char* dsp_sources[6] = {"68K ", "I2S ", "PIT1 ", "PIT2 ", "EXT0 ", "EXT1 "};

constexpr const char* flags_format = "%8.8x IMASK %c IE: %s%s%s%s%s%s IC: %s%s%s%s%s%s %s %c%c%c";
constexpr const char* ctrl_format = "%8.8x %s %s%s%s IL: %s%s%s%s%s %s%s SPINLOCK: %s%s Bank %s";

// CTRL bit shown as "HOG " (the bus hog bit of the GPU's control register).
constexpr uint32_t ctrl_hog_bit = 11;

// Each flag adds its name or nothing, keeping the format's argument count fixed.
inline const char* if_bit(uint32_t value, uint32_t bit, const char* text) { return (value >> bit) & 1 ? text : ""; }

// Calls emit with the FLAGS line's format and arguments.
template <typename Emit>
void flags_line(const JagRISCState* s, Emit&& emit) {
  const char* const* src = s->id == 0 ? gpu_sources : dsp_sources;
  const uint32_t f = s->flags;
  // IE lists enable bits 4-8 and 16 and IC bits 9-13 and 17, each named by its source.
  emit(flags_format, f, (f & risc_flags_imask) ? '1' : '0', if_bit(f, 4, src[0]), if_bit(f, 5, src[1]),
       if_bit(f, 6, src[2]), if_bit(f, 7, src[3]), if_bit(f, 8, src[4]), if_bit(f, 16, src[5]), if_bit(f, 9, src[0]),
       if_bit(f, 10, src[1]), if_bit(f, 11, src[2]), if_bit(f, 12, src[3]), if_bit(f, 13, src[4]),
       if_bit(f, 17, src[5]), (f & risc_flags_page) ? "ALT" : "REG", s->n_flag ? 'N' : '-', s->c_flag ? 'C' : '-',
       s->z_flag ? 'Z' : '-');
}

// Calls emit with the CTRL line's format and arguments.
template <typename Emit>
void ctrl_line(const JagRISCState* s, Emit&& emit) {
  const char* const* src = s->id == 0 ? gpu_sources : dsp_sources;
  const uint32_t c = s->ctrl;
  // SPINLOCK shows bit 0 of spinlock as NOREAD and bit 1 as READ; Bank prints 1 for any nonzero
  // bank.
  emit(ctrl_format, c, (c & risc_ctrl_go) ? "RUN" : "STOP", if_bit(c, 1, "68K "), if_bit(c, 2, "INT "),
       if_bit(c, 3, "STEP "), if_bit(c, 6, src[0]), if_bit(c, 7, src[1]), if_bit(c, 8, src[2]), if_bit(c, 9, src[3]),
       if_bit(c, 10, src[4]), if_bit(c, ctrl_hog_bit, "HOG "), if_bit(c, 16, "I5 "), if_bit(s->spinlock, 0, "NOREAD "),
       if_bit(s->spinlock, 1, "READ "), s->bank ? "1" : "0");
}

}  // namespace

void JagRISC_FormatFlagsLine(char* buffer, std::size_t size, const JagRISCState* state) {
  flags_line(state, [&](const char* format, auto... args) { std::snprintf(buffer, size, format, args...); });
}

void JagRISC_FormatCtrlLine(char* buffer, std::size_t size, const JagRISCState* state) {
  ctrl_line(state, [&](const char* format, auto... args) { std::snprintf(buffer, size, format, args...); });
}

// Backs up at most four instructions from start_address so the listing shows context. It steps
// back 6 over a MOVEI, or 2 otherwise, and stops at either RAM base. It also stops when a MOVEI
// sits four bytes back, since a step of 2 would land on that MOVEI's immediate.
void JagRISC_Dump(risc_debug_record* record, JagRISCState* state, uint32_t other_bank) {
  uint32_t a = record->start_address;
  for (int step = 0; step < 4; ++step) {
    if (a == gpu_local_ram_base || a == dsp_local_ram_base) break;
    if (is_movei(JagRISC_PeekWord(a - 6, nullptr))) {
      a -= 6;
    } else if (is_movei(JagRISC_PeekWord(a - 4, nullptr))) {
      break;
    } else {
      a -= 2;
    }
  }
  for (int i = 0; i < 16; ++i) {
    record->lines[i].address = a;
    JagRISC_Disassemble(record->lines[i].text, state->id, a);
  }
  record->lines[16].address = 0;

  // A nonzero other_bank lists alt_regs as A00-A31 instead of regs as R00-R31.
  const uint32_t* bank = other_bank ? state->alt_regs : state->regs;
  const char* label = other_bank ? "A%2.2d" : "R%2.2d";
  for (int k = 0; k < 32; ++k) debug_snprintf(record, &bank[k], label, k, static_cast<const char*>(nullptr));
  debug_snprintf(record, &state->pc, "PC", 0, static_cast<const char*>(nullptr));
  flags_line(state, [&](const char* format, auto... args) { debug_snprintf(record, nullptr, "FLAGS", 0, format, args...); });
  ctrl_line(state, [&](const char* format, auto... args) { debug_snprintf(record, nullptr, "CTRL", 0, format, args...); });
}

void JagRISC_EmptyStub() {}
