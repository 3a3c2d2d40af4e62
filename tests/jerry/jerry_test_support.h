// Shared set-up of the jerry tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jerry/jerry.h"

namespace jerry_test {

// Fresh Jerry, CD unit and audio source; 60 Hz; no buttons.
void reset_all();

// Runs `action` with standard output captured and returns what it printed.
template <typename F>
std::string stdout_of(F&& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// A private empty folder for file tests, removed with its contents.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> entries() const;

 private:
  std::string folder_;
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Drives the cartridge EEPROM through Jerry's registers.
void cart_select();
void cart_send(uint32_t bits, int count);  // most significant first
uint32_t cart_data_out();
void cart_clock();

}  // namespace jerry_test
