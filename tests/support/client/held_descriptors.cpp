#include "support/client/held_descriptors.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace yrn::test {
namespace {

constexpr std::chrono::milliseconds kMoment{1};
constexpr const char* kNeverQuiet =
    "no quiet moment came: a momentary file stayed open, or the descriptors kept changing";

constexpr std::string_view kRemoved = " (deleted)";

// The files that threads of the library open most often for the length of one call.
bool is_momentary(std::string_view target) {
  return target == "/proc/loadavg" || target.ends_with("_quor_ic_log.txt");
}

// Nothing while one of those is open, or when a descriptor closed before it could be read.
std::optional<DescriptorTable> read_table() {
  DescriptorTable table;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::array<char, 4096> target{};
    const ssize_t length = readlink(entry.path().c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    std::string_view text(target.data(), static_cast<size_t>(length));
    if (is_momentary(text)) return std::nullopt;
    // A file that another process removes meanwhile, as a second test runner in the same build
    // does with the log that this process inherited, is still the same open file.
    if (text.ends_with(kRemoved)) text.remove_suffix(kRemoved.size());
    table.emplace(std::stoi(entry.path().filename()), text);
  }
  return table;
}

// Two tables a moment apart that agree: any other file that a thread holds for one call, such as
// one the C library reads once, has been left out as well.
std::optional<DescriptorTable> read_if_quiet() {
  const std::optional<DescriptorTable> first = read_table();
  if (!first) return std::nullopt;
  std::this_thread::sleep_for(kMoment);
  std::optional<DescriptorTable> second = read_table();
  return second == first ? second : std::nullopt;
}

// Each descriptor of `table` that `other` lacks or has with another target.
std::string not_in(const DescriptorTable& table, const DescriptorTable& other) {
  std::string text;
  for (const auto& [descriptor, target] : table) {
    const auto found = other.find(descriptor);
    if (found == other.end() || found->second != target) {
      text.append(" ").append(std::to_string(descriptor)).append(" ").append(target);
    }
  }
  return text.empty() ? " none" : text;
}

}  // namespace

DescriptorTable held_descriptors() {
  std::optional<DescriptorTable> table;
  if (!eventually([&] { return (table = read_if_quiet()).has_value(); })) {
    throw std::runtime_error(kNeverQuiet);
  }
  return *table;
}

testing::AssertionResult HeldDescriptors::given_back(std::chrono::milliseconds patience) const {
  std::optional<DescriptorTable> last;
  const bool back = eventually(
      [&] {
        const std::optional<DescriptorTable> now = read_if_quiet();
        if (now) last = now;
        return now && *now == start_;
      },
      patience);
  if (back) return testing::AssertionSuccess();
  if (!last) return testing::AssertionFailure() << kNeverQuiet;
  return testing::AssertionFailure() << last->size() << " descriptors held, " << start_.size()
                                     << " at the start; new or changed:" << not_in(*last, start_)
                                     << "; gone or changed:" << not_in(start_, *last);
}

}  // namespace yrn::test
