// The measuring build's entry: the handheld's program under qemu-arm, which
// is not the handheld, so without the check for its ARM920T.
//   vlx_measuring <frames> <file standing in for /dev/mem>
// Run where Vellicor.jag is; prints the GPU and DSP instructions of the
// counted frames on standard error.
#include <cstdio>
#include <cstdlib>

#include "core/run_end.h"
#include "core/vlx_main.h"
#include "measuring.h"

int main(int argc, char** argv) {
  const unsigned long frames = argc == 3 ? std::strtoul(argv[1], nullptr, 10) : 0;
  if (frames <= measuring::first_counted_frame || frames > 1'000'000) {
    std::fprintf(stderr, "usage: %s <frames, over %u> <file for /dev/mem>\n", argv[0],
                 static_cast<unsigned>(measuring::first_counted_frame));
    return 2;
  }
  measuring::frames = static_cast<uint32_t>(frames);
  measuring::dev_mem_path = argv[2];
  install_end_handlers();
  return vlx_main();
}
