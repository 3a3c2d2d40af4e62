// The fixed-work mode of the bench programs, used by `make cost`:
//   <program> --work <case> <n>
// runs n units of the case (passes, slices, commands or pictures) once,
// with no timing loop, and prints "<case>: <amount> <unit>", the emulated
// work done. Without --work the program runs its timed benchmarks and
// prints them as report.h does. Either way a run that fails says why and
// ends with status 1.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "report.h"

struct work_case {
  const char* name;
  const char* unit;
  uint64_t (*run)(uint64_t n);  // does n units, returns the emulated work done (0: failed)
  // When the run cannot tell the work it did: works it out afterwards,
  // outside the measured part.
  uint64_t (*count)(uint64_t n) = nullptr;
};

// The measured part: `make cost` counts host instructions from its entry to
// its return only.
[[gnu::noinline]] inline uint64_t fixed_work(const work_case& w, uint64_t n) { return w.run(n); }

inline int bench_main(int argc, char** argv, std::initializer_list<work_case> cases,
                      std::initializer_list<bench_note> notes) {
  if (argc >= 2 && std::strcmp(argv[1], "--work") == 0) {
    if (argc == 4) {
      for (const work_case& w : cases) {
        if (std::strcmp(argv[2], w.name) != 0) continue;
        const uint64_t n = std::strtoull(argv[3], nullptr, 10);
        uint64_t done = fixed_work(w, n);
        if (done != 0 && w.count) done = w.count(n);
        if (done == 0) {
          std::fprintf(stderr, "%s: --work %s %s did no work\n", argv[0], argv[2], argv[3]);
          return 1;
        }
        std::printf("%s: %llu %s\n", w.name, static_cast<unsigned long long>(done), w.unit);
        return 0;
      }
    }
    std::fprintf(stderr, "usage: %s --work <case> <n>; cases:", argv[0]);
    for (const work_case& w : cases) std::fprintf(stderr, " %s", w.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  bench_reporter reporter(notes);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed() ? 1 : 0;
}
