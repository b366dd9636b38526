// yrn_bench_walk [WORDS]
//
// Times the command-tree walk on a line of 40 words (or WORDS) against a template of nested
// repetitions, where every word may open or continue either repetition. The walk has no export, so
// this program links the library's internals and yrn_bench shows its figure: it prints the median
// time of one walk in milliseconds. It fails on a wrong answer, never on a figure.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/cli/elements.h"
#include "console/cli/templates.h"
#include "console/cli/tree_walk.h"
#include "console/cli/vector.h"
#include "console/cli/views.h"
#include "support/library/os_fixture.h"

namespace yrn::test {
namespace {

constexpr int kRuns = 9;
constexpr char kTemplate[] = "$1 { { $2 } &<1-40> } &<1-40>";
constexpr CliMessageRow kHelp[] = {{0, "A word", "", ""}};

void check(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

std::vector<std::string> texts_of(const CliVector& offers) {
  std::vector<std::string> texts;
  CLI_VectorForEach<const CmdElement>(
      offers, [&](const CmdElement* offer) { texts.emplace_back(offer->descriptor->text); });
  return texts;
}

void free_offers(CliVector* offers) {
  CLI_VectorForEach<CmdElement>(*offers, [](CmdElement* offer) {
    if (CLI_IsEndElement(*offer)) CLI_FreeEndElement(offer);
  });
  CLI_VectorFree(offers);
}

// The words "display", then "ip" as often as it takes, each the walk's own offer.
CliVector* long_line(uint32_t view_type, size_t words) {
  CliVector* path = CLI_VectorInit(static_cast<uint32_t>(words));
  check(path != nullptr, "no memory for the line");
  CliVector* offers = CLI_VectorInit(1);
  CLI_CollectNextElements(*path, view_type, *offers);
  check(offers->used == 1, "the line cannot begin");
  CLI_VectorSetIndex(*path, path->used, offers->slots[0]);
  CLI_VectorClear(*offers);
  CLI_CollectNextElements(*path, view_type, *offers);
  check(texts_of(*offers) == std::vector<std::string>{"ip"}, "the line cannot go on");
  while (path->used < words) CLI_VectorSetIndex(*path, path->used, offers->slots[0]);
  free_offers(offers);
  return path;
}

double milliseconds_of_a_walk(const CliVector& path, uint32_t view_type) {
  CliVector* offers = CLI_VectorInit(1);
  const auto start = std::chrono::steady_clock::now();
  const uint32_t result = CLI_CollectNextElements(path, view_type, *offers);
  const std::chrono::duration<double, std::milli> taken = std::chrono::steady_clock::now() - start;
  check(result == 0 && texts_of(*offers) == std::vector<std::string>{"ip", kCmdEndWord},
        "the walk gave a wrong answer");
  free_offers(offers);
  return taken.count();
}

double measure(size_t words) {
  start_os();
  check(CLI_CreateTables() == kCliOk && CLI_CmdInit() == kCliOk, "the command line did not start");
  CliVector* elements = CLI_VectorInit(1);
  for (const char* word : {"display", "ip"}) {
    check(
        CLI_DefineCmdElement(word, 0x1500100 + elements->used, kCliNone, kCliNone, nullptr, nullptr,
                             kCliNone, kCliNone, kCliNone, kHelp, 0, *elements) == kCliOk,
        "an element was refused");
  }
  check(CLI_InstallCmd("system", kTemplate, 0, *elements, nullptr, nullptr, 0, 0) == kCliOk,
        "the template was refused");
  const uint32_t view_type = CLI_FindCmdTemplet("system")->index;
  CliVector* path = long_line(view_type, words);
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(milliseconds_of_a_walk(*path, view_type));
  CLI_VectorFree(path);
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace
}  // namespace yrn::test

int main(int argc, char** argv) try {
  const size_t words = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 40;
  if (argc > 2 || words < 2 || words > 1600) {
    std::fputs("usage: yrn_bench_walk [WORDS]\n", stderr);
    return 2;
  }
  std::printf("%.3f\n", yrn::test::measure(words));
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "bench walk: %s\n", error.what());
  return 1;
}
