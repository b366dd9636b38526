// Random runs of file calls against a string that stands for the file.

#include <fcntl.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "files/calls.h"
#include "support/library/secure_folder.h"
#include "support/pattern.h"

namespace yrn {
namespace {

using namespace test;

enum class Family { kStreams, kDescriptors };
enum class Place { kSecure, kOutside };

class Model : public SecureFolderTest,
              public testing::WithParamInterface<std::tuple<Family, Place>> {
 protected:
  void run(uint32_t seed) {
    random_.seed(seed);
    const std::string name = std::to_string(seed);
    path_ = std::get<Place>(GetParam()) == Place::kSecure ? secure(name) : outside(name);
    open("w+", O_RDWR | O_CREAT | O_TRUNC);
    content_.clear();
    for (int step = 0; step < 400 && !HasFailure(); ++step) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << step);
      constexpr std::array kSteps{&Model::write,  &Model::write,  &Model::read,
                                  &Model::read,   &Model::seek,   &Model::seek,
                                  &Model::resize, &Model::reopen, &Model::look_from_outside};
      (this->*kSteps.at(below(kSteps.size())))();
      ASSERT_EQ(streams() ? yrn_ftell(file_) : yrn_tell(file_), position_);
    }
    close();
    look_from_outside();
  }

 private:
  static bool streams() { return std::get<Family>(GetParam()) == Family::kStreams; }
  uint32_t below(size_t limit) { return static_cast<uint32_t>(random_() % limit); }
  uint32_t size() const { return static_cast<uint32_t>(content_.size()); }

  // Often on the edge of a block, now and then longer than a page.
  uint32_t some_length() {
    return std::array{below(4) * 16, below(50), below(50), below(6000)}.at(below(4));
  }

  void open(const char* mode, int flags) {
    file_ = streams() ? yrn_fopen(path_.c_str(), mode) : yrn_open(path_.c_str(), flags, 0600);
    ASSERT_NE(file_, nullptr);
    appending_ = (flags & O_APPEND) != 0;
    position_ = 0;
  }

  void close() { EXPECT_EQ(streams() ? yrn_fclose(file_) : yrn_fdclose(file_), 0); }

  void reopen() {
    close();
    below(3) == 0 ? open("a+", O_RDWR | O_CREAT | O_APPEND) : open("r+", O_RDWR);
  }

  void write() {
    const std::string data = to_text(pattern(some_length(), random_()));
    const auto length = static_cast<uint32_t>(data.size());
    EXPECT_EQ(streams() ? yrn_fwrite(data.data(), 1, length, file_)
                        : yrn_write(file_, data.data(), length),
              length);
    if (appending_ && length != 0) position_ = size();
    content_.replace(position_, length, data);
    position_ += length;
  }

  void read() {
    const uint32_t length = some_length();
    std::string data(length, '?');
    data.resize(streams() ? yrn_fread(data.data(), 1, length, file_)
                          : yrn_read(file_, data.data(), length));
    EXPECT_TRUE(data == content_.substr(position_, length));
    position_ += static_cast<uint32_t>(data.size());
  }

  void seek() {
    const int32_t target = static_cast<int32_t>(below(size() + 20)) - 10;
    const int whence = std::array{SEEK_SET, SEEK_CUR, SEEK_END}.at(below(3));
    const uint32_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size();
    const int32_t offset = target - static_cast<int32_t>(base);
    position_ = std::min(static_cast<uint32_t>(target), size());
    if (streams()) {
      EXPECT_EQ(yrn_fseek(file_, offset, whence), 0);
    } else {
      EXPECT_EQ(yrn_lseek(file_, offset, whence), position_);
    }
  }

  void resize() {
    content_.resize(below(2) == 0 ? size() + some_length()
                                  : size() - std::min(size(), 3 * some_length()));
    EXPECT_EQ(streams() ? yrn_fchsize(file_, size()) : yrn_ftruncate(file_, size()), 0);
    position_ = std::min(position_, size());
  }

  // A second handle sees everything so far, and does the first one no harm.
  void look_from_outside() {
    EXPECT_EQ(yrn_getfilesize(path_.c_str()), size());
    EXPECT_TRUE(load_file(path_) == content_);
  }

  std::mt19937 random_;  // NOLINT(cert-msc32-c,cert-msc51-cpp): seeded for each run
  std::string path_;
  FsmFileHandle* file_ = nullptr;
  std::string content_;
  uint32_t position_ = 0;
  bool appending_ = false;
};

TEST_P(Model, RandomRunsAgreeWithIt) {
  for (uint32_t seed = 1; seed <= 10 && !HasFailure(); ++seed) run(seed);
}

INSTANTIATE_TEST_SUITE_P(Files, Model,
                         testing::Combine(testing::Values(Family::kStreams, Family::kDescriptors),
                                          testing::Values(Place::kSecure, Place::kOutside)));

}  // namespace
}  // namespace yrn
