// Host entry point.
#include <cstdio>

int main() {
  std::puts("VLX starting...");
  return 0;
}
