// One session per drive, on every kind of host: a folder held is refused to
// a second holder until the first lets it go (a second open of the folder in
// this process stands for the second session: the lock is per holder, not
// per process, on POSIX hosts and Windows alike).
#include "host/drive_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(HostDriveLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path dir = fs::temp_directory_path() / ("quib-lock-" + std::to_string(stamp)) / "C";
  std::string error;
  auto first = std::make_unique<host::DriveLock>();
  ASSERT_TRUE(first->take(dir.string(), error)) << error;
  EXPECT_TRUE(fs::is_empty(dir)) << "the lock shows on the drive";
  host::DriveLock second;
  EXPECT_FALSE(second.take(dir.string(), error));
  EXPECT_EQ(error, "drive C (" + dir.string() + ") is in use by another session");
  first.reset();
  error.clear();
  EXPECT_TRUE(second.take(dir.string(), error)) << error;
  std::error_code ec;
  fs::remove_all(dir.parent_path(), ec);
}

}  // namespace
