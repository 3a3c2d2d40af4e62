#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"

namespace {

// Main RAM on an ordinary buffer in place of the shared mapping.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ram.assign(ram_size, 0);
    jaguar_ram = ram.data();
    initialise_fast_memory_map();
  }
  std::vector<uint8_t> ram;
};

TEST_F(MemoryTest, WordAndByteConvention) {
  bus_write16(0x000010, 0x1234);
  EXPECT_EQ(bus_read16(0x000010), 0x1234u);
  EXPECT_EQ(bus_read16(0x000011), 0x1234u);
  EXPECT_EQ(bus_read8(0x000010), 0x12u);
  EXPECT_EQ(bus_read8(0x000011), 0x34u);
  EXPECT_EQ(bus_read16(0x200010), 0x1234u);
}

}  // namespace
