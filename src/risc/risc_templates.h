// The RISC instruction templates and condition names: what the disassembler
// prints and what the assembler reads.
//
// Entries 0-63 are the templates of opcodes 0-63: the mnemonic, blanks, and
// one or two operand codes separated by a comma, each a code character and a
// field digit ('0' field 1, '1' field 2). A template that begins with "/"
// holds two alternatives, the GPU's and then the DSP's, each ended by the
// next "/" or the end. Entries 64-95 name the condition codes 0-31, entries
// 96-98 the outcomes of a debug read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::array<const char*, 99> risc_disasm_strings = {
    "ADD    R0,R1", "ADDC   R0,R1", "ADDQ   Q0,R1", "ADDQT  Q0,R1",  // 0-3
    "SUB    R0,R1", "SUBC   R0,R1", "SUBQ   Q0,R1", "SUBQT  Q0,R1",  // 4-7
    "NEG    R1",    "AND    R0,R1", "OR     R0,R1", "XOR    R0,R1",  // 8-11
    "NOT    R1",    "BTST   #0,R1", "BSET   #0,R1", "BCLR   #0,R1",  // 12-15
    "MULT   R0,R1", "IMULT  R0,R1", "IMULTN R0,R1", "RESMAC R1",     // 16-19
    "IMACN  R0,R1", "DIV    R0,R1", "ABS    R1",    "SH     R0,R1",  // 20-23
    "SHLQ   -0,R1", "SHRQ   Q0,R1", "SHA    R0,R1", "SHARQ  Q0,R1",  // 24-27
    "ROR    R0,R1", "RORQ   Q0,R1", "CMP    R0,R1", "CMPQ   #0,R1",  // 28-31
    "/SAT8   R1/SUBQMOD Q0,R1", "/SAT16  R1/SAT16S R1",              // 32-33
    "MOVE   R0,R1", "MOVEQ  #0,R1", "MOVETA R0,R1", "MOVEFA R0,R1",  // 34-37
    "MOVEI  K0,R1", "LOADB  I0,R1", "LOADW  I0,R1", "LOAD   I0,R1",  // 38-41
    "/LOADP  R0,R1/SAT32S R1", "LOAD   40,R1", "LOAD   50,R1",       // 42-44
    "STOREB R1,I0", "STOREW R1,I0", "STORE  R1,I0",                  // 45-47
    "/STOREP R1,I0/MIRROR R1", "STORE  R1,40", "STORE  R1,50",       // 48-50
    "MOVE   P0,R1", "JUMP   C1,I0", "JR     C1,O0", "MMULT  R0,R1",  // 51-54
    "MTOI   R0,R1", "NORMI  R0,R1", "NOP    X0",    "LOAD   $0,R1",  // 55-58
    "LOAD   %0,R1", "STORE  R1,$0", "STORE  R1,%0", "/SAT24  R1/? R1",  // 59-62
    "/PACKUNPACK R0,R1/ADDQMOD Q0,R1",                                  // 63
    "T", "NZ", "Z", "F", "NC", "NC NZ", "NC Z", "F", "C", "C NZ", "C Z", "F", "F", "F", "F", "F",  // 64-79
    "T", "NZ", "Z", "F", "NN", "NN NZ", "NN Z", "F", "N", "N NZ", "N Z", "F", "F", "F", "F", "F",  // 80-95
    "READABLE", "REGISTER", "UNKNOWN ",                                                            // 96-98
};
inline constexpr uint32_t risc_condition_names_at = 64;
inline constexpr uint32_t risc_outcome_names_at = 96;

// The template of an opcode as the GPU (id 0) or the DSP (id 1) reads it.
constexpr std::string_view risc_template(uint32_t opcode, uint32_t id) {
  std::string_view t = risc_disasm_strings[opcode];
  if (t.front() != '/') return t;
  t.remove_prefix(1);
  const std::size_t slash = t.find('/');
  return id == 1 ? t.substr(slash + 1) : t.substr(0, slash);
}
static_assert(risc_template(33, 0) == "SAT16  R1" && risc_template(33, 1) == "SAT16S R1");

// The name of condition code 0-31.
constexpr std::string_view risc_condition_name(uint32_t code) {
  return risc_disasm_strings[risc_condition_names_at + code];
}
