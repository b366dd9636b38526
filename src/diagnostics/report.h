// The texts of a ping or a traceroute on their way to the application.

#pragma once

#include <yrn/diagnostics.h>

#include <array>

#include "os/environment.h"

namespace yrn {

inline constexpr const char* kPingFailed = "Ping failed!\n";
inline constexpr const char* kTracertFailed = "Tracert failed!\n";

using DiagnoseText = std::array<char, 128>;
[[gnu::format(printf, 1, 2)]] DiagnoseText diagnose_text(const char* format, ...);

// Falls silent once the environment is being cleaned, so a run that the exit cuts short can simply
// fail.
class DiagnoseReport {
 public:
  explicit DiagnoseReport(DiagnoseResultCallback callback) : callback_(callback) {}

  void say(const char* text) const {
    if (!VOS_IsExiting()) callback_(text);
  }
  void say(const DiagnoseText& text) const { say(text.data()); }

 private:
  DiagnoseResultCallback callback_;
};

}  // namespace yrn
