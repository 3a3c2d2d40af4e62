// The showcase's fixed script of inputs for a run of a number of frames.
#pragma once

#include <cstdint>
#include <string>

// The ship flies a square, B and A are pressed now and then.
inline std::string script_for(uint64_t frames) {
  std::string s = "0 START\n1\n";
  for (uint64_t f = 10; f + 40 < frames; f += 160) {
    s += std::to_string(f) + " RIGHT\n" + std::to_string(f + 40) + " DOWN B\n" + std::to_string(f + 80) +
         " LEFT\n" + std::to_string(f + 120) + " UP A\n";
  }
  return s + std::to_string(frames) + " L R\n";
}
