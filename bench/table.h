// The benchmark's figures, and the table that shows them.

#pragma once

#include <optional>
#include <vector>

namespace yrn::test {

// One figure, measured several times.
class Samples {
 public:
  void add(double value) { values_.push_back(value); }
  double median() const;

 private:
  std::vector<double> values_;
};

// A bound on a row's ratio, or on its figure where it is compared with nothing.
struct Target {
  enum Kind { kAtLeast, kAtMost } kind;
  double bound;
};

struct Row {
  const char* name;
  const char* unit;
  double figure;
  const char* against = "";
  std::optional<double> reference;
  std::optional<Target> target;
};

void print_table(const std::vector<Row>& rows);

}  // namespace yrn::test
