// A port driver for a physical terminal line, as hot insertion would give one: it makes a TTY line
// present, records every call of its transmit operation and of its ioctl, and types bytes into the
// line through the line's receive operation. The line table must exist (LINE_Init).

#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yrn::test {

class RecordingLine {
 public:
  // A TTY line by absolute index, 1 to 32.
  explicit RecordingLine(uint32_t line = 1);
  RecordingLine(const RecordingLine&) = delete;
  RecordingLine& operator=(const RecordingLine&) = delete;
  // Makes the line absent again and takes its operations back; its session must have ended.
  ~RecordingLine();

  uint32_t line() const { return line_; }

  // Delivers the bytes in one call of the line's receive operation.
  void type(std::string_view bytes) const;

  // Each transmit's bytes, in order.
  std::vector<std::string> transmits() const;
  // Everything transmitted, as one text.
  std::string screen() const;
  // What was transmitted since the last call of this function.
  std::string take_new();
  // Waits until the text has been transmitted since the last take_new, and takes it with what came
  // before it. False when patience ran out.
  [[nodiscard]] bool wait_for(std::string_view text);

  // The next `count` transmits answer `answer` and send nothing.
  void refuse_next(uint32_t count, uint32_t answer);
  // Transmit calls, refused ones included.
  uint32_t calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  // Calls `watch` with each transmit's bytes, in the transmitting task, before they are recorded;
  // set it before the line's session starts.
  void watch(std::function<void(std::string_view)> watch) { watch_ = std::move(watch); }
  // The code and argument of each ioctl.
  std::vector<std::pair<uint32_t, uintptr_t>> ioctls() const;

 private:
  static uint32_t transmit(uintptr_t driver, const uint8_t* data, uint32_t length);
  static uintptr_t ioctl(uintptr_t driver, uint32_t code, uintptr_t argument);

  uint32_t line_;
  std::function<void(std::string_view)> watch_;
  mutable std::mutex mutex_;
  std::vector<std::string> sent_;
  std::vector<std::pair<uint32_t, uintptr_t>> ioctls_;
  uint32_t calls_ = 0;
  uint32_t refusals_ = 0;
  uint32_t refusal_answer_ = 0;
  size_t taken_ = 0;  // bytes of screen() that take_new has handed out
};

}  // namespace yrn::test
