// The process around main on the handheld: the environment and the static
// constructors before it (start.S calls main and exit).
#include <unistd.h>

using initialiser = void (*)();
extern "C" initialiser __preinit_array_start[], __preinit_array_end[], __init_array_start[], __init_array_end[];

extern "C" void vlx_process_start(char** environment) {
  environ = environment;
  for (initialiser* f = __preinit_array_start; f != __preinit_array_end; ++f) (*f)();
  for (initialiser* f = __init_array_start; f != __init_array_end; ++f) (*f)();
}

// What the toolchain's start files would define: the handle of the program
// for destructors registered at run time, and the end of the termination
// code, which has no body here.
extern "C" {
void* __dso_handle = nullptr;
void _fini() {}
}
