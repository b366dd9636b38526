/*
 * Reduces repeated samples to a median and prints rows as text. The header and the rows share one
 * format string, which keeps their columns in line.
 */
#include "table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace yrn::test {
namespace {

constexpr const char* kColumns = "%-34s %7s %-5s %7s %-11s %5s  %s\n";

std::string number(double value) {
  // 9.5 prints as 9.50, and 12.3 as 12.
  const int decimals = std::abs(value) < 10 ? 2 : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string verdict(const Target& target, double value) {
  const bool at_least = target.kind == Target::kAtLeast;
  const bool met = at_least ? value >= target.bound : value <= target.bound;
  char text[32];
  std::snprintf(text, sizeof text, "%s %-4g %s", at_least ? ">=" : "<=", target.bound,
                met ? "met" : "MISSED");
  return text;
}

void print_row(const Row& row) {
  // Without a reference the divisor is 1, so the target bounds the bare figure. With one, 300
  // against 200 is judged as 1.50.
  const double judged = row.figure / row.reference.value_or(1);
  std::printf(kColumns, row.name, number(row.figure).c_str(), row.unit,
              row.reference ? number(*row.reference).c_str() : "", row.against,
              row.reference ? number(judged).c_str() : "",
              row.target ? verdict(*row.target, judged).c_str() : "");
}

}  // namespace

double Samples::median() const {
  std::vector<double> sorted = values_;
  std::ranges::sort(sorted);
  // Of four samples this takes the third smallest. With no samples, at() throws.
  return sorted.at(sorted.size() / 2);
}

void print_table(const std::vector<Row>& rows) {
  std::printf(kColumns, "", "yrnapi", "", "against", "", "ratio", "target");
  std::ranges::for_each(rows, print_row);
}

}  // namespace yrn::test
