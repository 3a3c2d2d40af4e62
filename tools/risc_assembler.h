// A small two-pass assembler for GPU/DSP programs, the tests' and the
// cartridges'. It reads the instruction syntax that the RISC disassembler
// prints (one instruction per line, "MOVEI  #00001000,R01",
// "LOAD   (R01),R03", "JR     NZ,F0300A"),
// plus "name:" labels, which may stand wherever an address or a MOVEI
// immediate goes. ';' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct risc_program {
  std::vector<uint16_t> words;
  std::string error;  // empty when the source assembled
};

// Assembles `source` to run at RISC address `origin` (GPU mnemonics).
risc_program risc_assemble(uint32_t origin, std::string_view source);
