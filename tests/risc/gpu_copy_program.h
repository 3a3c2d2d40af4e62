// A GPU program for the tests: copies a block of main RAM with LOAD and
// STORE in a loop that uses MOVE's look-ahead and JR's delay slot, then
// clears its own GO bit through CTRL. Source text for risc_assemble.
#pragma once

#include <cstdint>

namespace gpu_copy {

constexpr uint32_t origin = 0xF03000;       // GPU local RAM
constexpr uint32_t source = 0x1000;         // in main RAM
constexpr uint32_t destination = 0x2000;
constexpr uint32_t longs = 0x40;
constexpr uint32_t bytes = 4 * longs;
// Instructions executed from origin until GO clears: three MOVEIs, 64
// passes of seven (the look-ahead LOAD and the delay slot counted once
// each), MOVEI, MOVEQ and the final STORE.
constexpr uint32_t executed = 3 + longs * 7 + 3;

constexpr const char* program = R"(
        MOVEI  #00001000,R01      ; source
        MOVEI  #00002000,R02      ; destination
        MOVEI  #00000040,R03      ; longs to copy
loop:   MOVE   R05,R06            ; runs the LOAD below first (look-ahead)
        LOAD   (R01),R05
        ADDQ   #04,R01
        STORE  R06,(R02)
        SUBQ   #01,R03
        JR     NZ,loop
        ADDQ   #04,R02            ; delay slot
        MOVEI  #00F02114,R10      ; CTRL
        MOVEQ  #00,R11
        STORE  R11,(R10)          ; clears GO: the run ends here
        NOP
)";

}  // namespace gpu_copy
