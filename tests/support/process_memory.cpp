#include "support/process_memory.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

namespace yrn::test {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kChunk = size_t{1} << 20;
constexpr size_t kSearchStack = size_t{8} << 20;
// A sanitizer reserves terabytes for its shadow, which holds states of bytes and never the bytes
// themselves; nothing of the program comes near this size.
constexpr size_t kShadowMinimum = size_t{64} << 30;
constexpr size_t kAround = 32;
constexpr size_t kPrefix = sizeof(uint32_t);
constexpr unsigned kFilterBits = 16;
constexpr uint32_t kHashFactor = 2654435761U;

struct Mapping {
  MemoryRange range;
  std::string line;
};

std::vector<Mapping> readable_mappings() {
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long long start = 0;
    unsigned long long end = 0;
    char permissions[5] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, permissions) != 3) continue;
    if (permissions[0] != 'r') continue;
    // The kernel's own pages answer no read through /proc/self/mem.
    if (line.ends_with("[vvar]") || line.ends_with("[vvar_vclock]") ||
        line.ends_with("[vsyscall]")) {
      continue;
    }
    mappings.push_back({{static_cast<uintptr_t>(start), static_cast<uintptr_t>(end)}, line});
  }
  return mappings;
}

// The pieces of the mapping outside the skipped ranges.
std::vector<MemoryRange> outside(const MemoryRange& mapping,
                                 std::initializer_list<MemoryRange> skipped) {
  std::vector<MemoryRange> pieces{mapping};
  for (const MemoryRange& skip : skipped) {
    std::vector<MemoryRange> cut;
    for (const MemoryRange& piece : pieces) {
      if (skip.end <= piece.start || skip.start >= piece.end) {
        cut.push_back(piece);
        continue;
      }
      if (piece.start < skip.start) cut.push_back({piece.start, skip.start});
      if (skip.end < piece.end) cut.push_back({skip.end, piece.end});
    }
    pieces = std::move(cut);
  }
  return pieces;
}

// By the system call itself: a sanitizer's wrapper of pread would mark every byte read.
ssize_t read_at(int memory, char* into, size_t size, uintptr_t address) {
  return syscall(SYS_pread64, memory, into, size, static_cast<off_t>(address));
}

// Reads [address, address + size); a page that cannot be read reads as zeros.
void read_memory(int memory, uintptr_t address, std::span<char> buffer) {
  if (read_at(memory, buffer.data(), buffer.size(), address) ==
      static_cast<ssize_t>(buffer.size())) {
    return;
  }
  for (size_t at = 0; at < buffer.size(); at += kPage) {
    const size_t size = std::min(kPage, buffer.size() - at);
    if (read_at(memory, buffer.data() + at, size, address + at) != static_cast<ssize_t>(size)) {
      std::memset(buffer.data() + at, 0, size);
    }
  }
}

// The secrets by their first four bytes, with a filter that rules out almost every other value:
// one pass over the bytes finds the places where any of them may begin.
class Secrets {
 public:
  explicit Secrets(std::span<const std::string_view> secrets) : secrets_(secrets) {
    for (size_t index = 0; index < secrets.size(); ++index) {
      if (secrets[index].size() < kPrefix) throw std::invalid_argument("a secret that short");
      const uint32_t prefix = prefix_at(secrets[index].data());
      const uint32_t bit = (prefix * kHashFactor) >> (32 - kFilterBits);
      filter_[bit / 64] |= uint64_t{1} << (bit % 64);
      prefixes_.push_back({prefix, index});
      longest_ = std::max(longest_, secrets[index].size());
    }
  }

  size_t longest() const { return longest_; }

  // Calls found(at, index) for each secret that begins at an offset below `starts`.
  template <typename Found>
  void find(std::string_view bytes, size_t starts, Found&& found) const {
    const size_t last = std::min(starts, bytes.size() < kPrefix ? 0 : bytes.size() - kPrefix + 1);
    maybe_.clear();
    pass(bytes.data(), last, filter_.data(), maybe_);
    for (const size_t at : maybe_) {
      const uint32_t prefix = prefix_at(bytes.data() + at);
      for (const auto& [known, index] : prefixes_) {
        if (known == prefix && bytes.substr(at).starts_with(secrets_[index])) found(at, index);
      }
    }
  }

  // The printable bytes around a place, each secret among them shown by its index.
  std::string shown_around(std::string_view bytes, size_t at, size_t size) const {
    const size_t from = at < kAround ? 0 : at - kAround;
    const size_t to = std::min(bytes.size(), at + size + kAround);
    std::string shown;
    for (size_t i = from; i < to;) {
      const auto secret = std::ranges::find_if(
          secrets_, [&](std::string_view text) { return bytes.substr(i).starts_with(text); });
      if (secret != secrets_.end()) {
        shown.append("<").append(std::to_string(secret - secrets_.begin())).append(">");
        i += secret->size();
        continue;
      }
      const auto byte = static_cast<unsigned char>(bytes[i++]);
      shown += std::isprint(byte) != 0 ? static_cast<char>(byte) : '.';
    }
    return shown;
  }

 private:
  static uint32_t prefix_at(const char* bytes) {
    uint32_t prefix = 0;
    std::memcpy(&prefix, bytes, kPrefix);
    return prefix;
  }

  // The offsets whose four bytes pass the filter. The pass reads only the search's own buffer and
  // is left uninstrumented, calling nothing: a sanitizer's check of each byte would make it many
  // times slower.
  __attribute__((no_sanitize("address", "thread", "undefined"))) static void pass(
      const char* bytes, size_t count, const uint64_t* filter, std::vector<size_t>& maybe) {
    for (size_t at = 0; at < count; ++at) {
      uint32_t prefix = 0;
      __builtin_memcpy(&prefix, bytes + at, kPrefix);
      const uint32_t bit = (prefix * kHashFactor) >> (32 - kFilterBits);
      if ((filter[bit / 64] >> (bit % 64) & 1) != 0) maybe.push_back(at);
    }
  }

  std::span<const std::string_view> secrets_;
  std::array<uint64_t, (1U << kFilterBits) / 64> filter_{};
  std::vector<std::pair<uint32_t, size_t>> prefixes_;
  size_t longest_ = 0;
  mutable std::vector<size_t> maybe_;
};

}  // namespace

OwnPages::OwnPages(size_t size) : size_((size + kPage - 1) / kPage * kPage) {
  void* pages = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::runtime_error("mmap failed");
  start_ = static_cast<char*>(pages);
}

OwnPages::~OwnPages() {
  explicit_bzero(start_, used_);
  munmap(start_, size_);
}

std::span<char> OwnPages::take(size_t size) {
  if (size > size_ - used_) throw std::runtime_error("the search's own pages are full");
  const std::span<char> room(start_ + used_, size);
  used_ += size;
  return room;
}

void OwnPages::run_on_stack(size_t size, const std::function<void()>& work) {
  // The stack begins on a page of its own.
  const std::span<char> room = take(size + kPage);
  char* const stack =
      start_ + (static_cast<size_t>(room.data() - start_) + kPage - 1) / kPage * kPage;
  struct Run {
    const std::function<void()>& work;
    std::exception_ptr failure;
  } run{work, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, size);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        Run& running = *static_cast<Run*>(argument);
        try {
          running.work();
        } catch (...) {
          running.failure = std::current_exception();
        }
        return nullptr;
      },
      &run);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    throw std::runtime_error("pthread_create: " + std::string(std::strerror(started)));
  }
  pthread_join(thread, nullptr);
  if (run.failure) std::rethrow_exception(run.failure);
}

MemoryRange OwnPages::range() const {
  const auto start = reinterpret_cast<uintptr_t>(start_);
  return {start, start + size_};
}

bool memory_holds(const void* start, size_t size, std::string_view text) {
  std::vector<char> bytes(size);
  const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (memory < 0) throw std::runtime_error("cannot open /proc/self/mem");
  read_memory(memory, reinterpret_cast<uintptr_t>(start), bytes);
  close(memory);
  return std::string_view(bytes.data(), bytes.size()).find(text) != std::string_view::npos;
}

namespace {

// The search itself: each mapping outside the skipped ranges, read through the buffer.
std::vector<MemoryFinding> search_mappings(std::span<const std::string_view> secrets,
                                           std::initializer_list<MemoryRange> skipped,
                                           std::span<char> buffer) {
  const Secrets searched(secrets);
  const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (memory < 0) throw std::runtime_error("cannot open /proc/self/mem");

  std::vector<MemoryFinding> found;
  for (const Mapping& mapping : readable_mappings()) {
    if (mapping.range.end - mapping.range.start >= kShadowMinimum) continue;
    for (const MemoryRange& piece : outside(mapping.range, skipped)) {
      // A chunk overlaps the next by less than a secret, and only the places before the overlap
      // are looked at: each place once, and no secret split.
      const size_t overlap = searched.longest() - 1;
      for (uintptr_t at = piece.start; at < piece.end;) {
        const size_t length = std::min<size_t>(buffer.size(), piece.end - at);
        read_memory(memory, at, buffer.first(length));
        const size_t starts = at + length == piece.end ? length : length - overlap;
        const std::string_view bytes(buffer.data(), length);
        searched.find(bytes, starts, [&](size_t offset, size_t index) {
          found.push_back({index, at + offset, mapping.line,
                           searched.shown_around(bytes, offset, secrets[index].size())});
        });
        at += starts;
      }
    }
  }
  close(memory);
  return found;
}

}  // namespace

std::vector<MemoryFinding> find_in_process_memory(std::span<const std::string_view> secrets,
                                                  const OwnPages& own) {
  // The buffer and the stack that the search runs on lie in pages of their own, which it passes
  // over as well.
  OwnPages pages(kChunk + kSearchStack + kPage);
  const std::span<char> buffer = pages.take(kChunk);
  std::vector<MemoryFinding> found;
  pages.run_on_stack(kSearchStack, [&] {
    found = search_mappings(secrets, {own.range(), pages.range()}, buffer);
  });
  return found;
}

}  // namespace yrn::test
