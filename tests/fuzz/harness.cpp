/*
 * Runs one fuzz target, either under libFuzzer or to write its seeds to a directory. For fuzzing,
 * main starts the services with fuzzing_task in the SOCK place and then only waits, while that
 * task sets up the target and hands control to libFuzzer's driver. The driver calls run_one for
 * each input and LLVMFuzzerCustomMutator for new ones. Both the mutator and the seed writer go
 * through mutate, which works on whole steps if the target has them, and differ in how they change
 * bytes.
 */
#include "fuzz/harness.h"

#include <signal.h>

#include <cstdio>
#include <random>
#include <string>

#include "log/log.h"
#include "net/iface/stack_interface.h"
#include "net/sock_task.h"
#include "net/stack.h"
#include "os/memory/level.h"
#include "support/descriptor.h"
#include "support/library/services.h"
#include "support/temp_dir.h"

extern "C" {
int LLVMFuzzerRunDriver(int* count, char*** arguments, int (*run)(const uint8_t*, size_t));
size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t room);
}

namespace yrn::test {
namespace {

int argument_count = 0;
char** arguments = nullptr;

using RawStep = Step<uint8_t>;

// A last step that is cut short keeps the operands that are there, and encoding it again writes
// their true length. The kind stays a raw byte, not reduced to the target's enumeration.
std::vector<RawStep> decode_steps(Input input) {
  std::vector<RawStep> steps;
  while (!input.empty()) steps.push_back({input.u8(), input.copy(input.u16())});
  return steps;
}

// The engine may lengthen the bytes by up to 32. Its result says how many count, and the rest is
// cut off.
void change_by_engine(Bytes& bytes, std::minstd_rand& /*random*/) {
  constexpr size_t kGrowth = 32;
  const size_t size = bytes.size();
  bytes.resize(size + kGrowth);
  bytes.resize(LLVMFuzzerMutate(bytes.data(), size, bytes.size()));
}

// Leaves the other fields where they are. The byte may be one of those that were read as 0.
void change_one_byte(Bytes& bytes, std::minstd_rand& random) {
  constexpr size_t kReach = 4;
  // The offset may lie up to three past the end, so empty operands can grow too. With 5 bytes and
  // offset 7 the operands become 8 long, with zeros at 5 and 6.
  const size_t offset = random() % (bytes.size() + kReach);
  bytes.resize(std::max(bytes.size(), offset + 1));
  const uint8_t small = random() % 8;
  // Values near the limits come up often: 0 to 7, 248 to 255, or any byte.
  const uint8_t values[] = {small, static_cast<uint8_t>(~small), static_cast<uint8_t>(random())};
  bytes[offset] = values[random() % std::size(values)];
}

using Change = void (*)(Bytes& bytes, std::minstd_rand& random);

void change_steps(std::vector<RawStep>& steps, Change change, std::minstd_rand& random) {
  static const std::vector<Bytes> seeds = kFuzzTarget.seeds();
  // Divides by the size, so the container must not be empty. A target with steps therefore needs a
  // seed, and a step in each seed.
  const auto any = [&](auto& all) { return all.begin() + random() % all.size(); };
  // Takes the step by value: a duplicated one comes from the very vector that the insertion may
  // move.
  const auto insert = [&](RawStep step) {
    steps.insert(steps.begin() + random() % (steps.size() + 1), std::move(step));
  };
  const std::vector<RawStep> examples = decode_steps(Input(*any(seeds)));

  // An empty row can only gain a step. Otherwise four cases in ten insert, double or drop a step,
  // three apply `change` and three alter one byte.
  switch (steps.empty() ? 0 : random() % 10) {
    case 0:
      return insert(*any(examples));
    case 1:
      return insert(*any(steps));
    case 2:
      steps.erase(any(steps));
      return;
    case 3:
      return insert({static_cast<uint8_t>(random()), pattern(random() % 16, random())});
    case 4:
    case 5:
    case 6:
      return change(any(steps)->operands, random);
    default:
      return change_one_byte(any(steps)->operands, random);
  }
}

void mutate(Bytes& input, Change change, std::minstd_rand& random) {
  if (!kFuzzTarget.has_steps) return change(input, random);
  std::vector<RawStep> steps = decode_steps(Input(input));
  change_steps(steps, change, random);
  input = encode_steps(steps);
}

int run_one(const uint8_t* data, size_t size) {
  // Counted around each run, so a target must free within run() all that it took from the pool.
  const uint32_t blocks = pool_blocks_in_use();
  kFuzzTarget.run(Input({data, size}));
  expect(pool_blocks_in_use() == blocks, "the pool gets every block back");
  return 0;
}

// The alarm by which libFuzzer finds a hang counts only in the thread that runs the inputs.
void mask_alarm(int how) {
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(how, &alarm, nullptr);
}

void fuzzing_task() {
  require(join_start_chain([] { return ZEP_SockRunInit() == 0; }), "start the stack");
  IP_StackExit();  // its ticks come from the input
  IF_CreateStackIf();
  g_ulSdkLogLevel = YRN_LOG_DEBUG;
  Diagnose_SetLogCallback([](const char*, uint32_t, uint32_t) {});
  if (kFuzzTarget.set_up) kFuzzTarget.set_up();
  // Only now, in the thread that runs the inputs: main blocked the signal before the other threads
  // were started, and they inherit that.
  mask_alarm(SIG_UNBLOCK);
  // main never returns, so the process ends from here with the driver's result.
  std::exit(LLVMFuzzerRunDriver(&argument_count, &arguments, run_one));
}

// The variations owe nothing to coverage, which other threads disturb: they are always the same.
void write_seeds(const std::filesystem::path& directory, size_t variations) {
  constexpr size_t kMostChanges = 12;
  std::minstd_rand random;
  std::vector<Bytes> inputs = kFuzzTarget.seeds();
  const size_t seed_count = inputs.size();
  for (size_t i = 0; i < variations; ++i) {
    // The copy is made before emplace_back can move the vector's elements. Only the seeds
    // themselves are varied, in turn.
    Bytes& input = inputs.emplace_back(Bytes(inputs[i % seed_count]));
    for (size_t left = 1 + random() % kMostChanges; left > 0; --left) {
      mutate(input, change_one_byte, random);
    }
  }
  std::filesystem::create_directories(directory);
  // Named by digest, equal inputs fall together into one file.
  for (const Bytes& input : inputs) write_file(directory / digest_of(input), to_text(input));
}

}  // namespace

// Aborting makes libFuzzer report the failure and keep the input.
void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "Not so: %s\n", what);
  std::abort();
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t room, unsigned seed) {
  std::minstd_rand random(seed);
  Bytes bytes(data, data + size);
  mutate(bytes, change_by_engine, random);
  // A result longer than the engine's room is cut, which may shorten its last step.
  return std::copy_n(bytes.begin(), std::min(bytes.size(), room), data) - data;
}

}  // namespace yrn::test

int main(int count, char** arguments) {
  using namespace yrn;
  if (count == 4 && std::string_view(arguments[1]) == "--seeds") {
    test::write_seeds(arguments[2], std::stoul(arguments[3]));
    return 0;
  }
  test::argument_count = count;
  test::arguments = arguments;
  test::mask_alarm(SIG_BLOCK);
  test::require(test::start_services({{Service::kSock, "SOCK", test::fuzzing_task, nullptr}}),
                "start the environment");
  for (;;) pause();
}
