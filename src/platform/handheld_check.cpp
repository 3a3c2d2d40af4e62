// Whether this machine is the handheld, before anything writes to its
// physical memory.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"

bool cpuinfo_names_arm920t(std::string_view cpuinfo) { return cpuinfo.find("ARM920T") != std::string_view::npos; }

bool runs_on_the_handheld() {
  std::ifstream file("/proc/cpuinfo");
  const std::string cpuinfo{std::istreambuf_iterator<char>(file), {}};
  return cpuinfo_names_arm920t(cpuinfo);
}
