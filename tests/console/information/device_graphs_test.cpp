#include "console/information/device_graphs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/base/time_tag.h"
#include "common/presentation/statistics_file.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A statistics file of one value column and one row.
void WriteMemoryFile(const fs::path& path) {
  std::string bytes = EncodeStatisticsHeader("Memory", {"Time", "Used"}, kStatisticsValue32, 0);
  for (uint32_t word : {TimeTag::Pack(*DateTime::FromDate(2026, 1, 1)), 42u}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(word >> (8 * i)));
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The device's folder below the per-device root is read without following a
// link: a folder swapped for a link to another folder shows its box as
// without a data source instead of the files found there.
TEST(DeviceGraphsTest, ABoxReadsItsFileBelowThePerDeviceRootOnly) {
  test::TempFolder top;
  const fs::path root = top.Path() / "root";
  const fs::path elsewhere = top.Path() / "elsewhere";
  fs::create_directories(root / "pc1");
  fs::create_directories(elsewhere);
  WriteMemoryFile(root / "pc1" / "RAM.ys3");
  WriteMemoryFile(elsewhere / "RAM.ys3");
  fs::create_directory_symlink(elsewhere, root / "pc2");
  const DeviceGraphBox& memory = kDeviceGraphBoxes[2];

  const DeviceGraphRead own = ReadDeviceGraphs(root.string(), (root / "pc1").string(), memory);
  EXPECT_EQ(own.graphs.size(), 1u);
  EXPECT_EQ(own.caption, "Memory");

  const DeviceGraphRead linked = ReadDeviceGraphs(root.string(), (root / "pc2").string(), memory);
  EXPECT_TRUE(linked.graphs.empty());
  EXPECT_EQ(linked.caption, "Memory (Data source not available)");
}

}  // namespace
}  // namespace qv
