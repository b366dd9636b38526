// A storage device kept in a file of a scratch directory, for the saved configuration.

#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "console/config_file/storage.h"
#include "support/temp_dir.h"

namespace yrn::test {

class FileDevice {
 public:
  FileDevice() : FileDevice(std::string()) {}
  // A device kept in the given file, which outlives it; without a path, a file of its own.
  explicit FileDevice(std::string path)
      : path_(path.empty() ? dir_ / "saved.cfg" : std::move(path)) {
    fd() = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    failures() = 0;
    cfm_device_read().set(read);
    cfm_device_write().set(write);
  }
  FileDevice(const FileDevice&) = delete;
  FileDevice& operator=(const FileDevice&) = delete;
  ~FileDevice() {
    cfm_device_read().set(nullptr);
    cfm_device_write().set(nullptr);
    ::close(fd());
  }

  std::string contents() const { return read_file(path_); }
  void fill(const std::string& bytes) const {
    EXPECT_EQ(::ftruncate(fd(), 0), 0);
    EXPECT_EQ(::pwrite(fd(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // The next `count` writes fail.
  static void fail_writes(int count) { failures() = count; }
  static std::atomic<int>& writes() {
    static std::atomic<int> count{0};
    return count;
  }

  // The saved layout: length word, then the text.
  static std::string saved(const std::string& text) {
    const auto length = static_cast<uint32_t>(text.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + text;
  }

 private:
  static std::atomic<int>& fd() {
    static std::atomic<int> value{-1};
    return value;
  }
  static std::atomic<int>& failures() {
    static std::atomic<int> value{0};
    return value;
  }
  static uint32_t read(uint32_t length, uint32_t offset, uint8_t* buffer) {
    return ::pread(fd(), buffer, length, offset) < 0 ? 1 : 0;
  }
  static uint32_t write(uint32_t length, uint32_t offset, const uint8_t* buffer) {
    ++writes();
    if (failures() > 0) {
      --failures();
      return 1;
    }
    return ::pwrite(fd(), buffer, length, offset) == static_cast<ssize_t>(length) ? 0 : 1;
  }

  TempDir dir_;
  std::string path_;
};

}  // namespace yrn::test
