// A line record in the table for the length of a test, with no session.

#pragma once

#include <memory>

#include "console/terminal/lines.h"

namespace yrn::test {

class PlacedLine {
 public:
  PlacedLine(uint32_t index, uint32_t screen_length) : index_(index) {
    record_->ulLineIndex = index;
    record_->ulScreenLength = screen_length;
    g_apstLine[index] = record_.get();
  }
  PlacedLine(const PlacedLine&) = delete;
  PlacedLine& operator=(const PlacedLine&) = delete;
  ~PlacedLine() { g_apstLine[index_] = nullptr; }

  Line* record() const { return record_.get(); }

 private:
  uint32_t index_;
  std::unique_ptr<Line> record_ = std::make_unique<Line>();
};

}  // namespace yrn::test
