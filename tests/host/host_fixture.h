// A scratch directory per test, and file helpers for the launcher's outputs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once, the counter the fixtures within one
    // process.
    dir_ = std::filesystem::temp_directory_path() /
           ("veldrin-host-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a directory left by an earlier run may have this name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
  }
  ~HostTest() override { std::filesystem::remove_all(dir_); }

  const std::filesystem::path& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A file that cannot be opened reads as an empty string, just like an empty file.
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path dir_;
};
