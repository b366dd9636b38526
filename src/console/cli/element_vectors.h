// The two vectors of one registration: the elements, which the installation copies and which go
// at the end, and the extended elements, which an installed command keeps.

#pragma once

#include "console/cli/elements.h"

namespace yrn {

class CmdElementVectors {
 public:
  CmdElementVectors() : elements_(CLI_VectorInit(1)), extended_(CLI_VectorInit(1)) {}
  CmdElementVectors(const CmdElementVectors&) = delete;
  CmdElementVectors& operator=(const CmdElementVectors&) = delete;
  ~CmdElementVectors() {
    if (elements_ != nullptr) CLI_FreeCmdElementVec(elements_);
    if (extended_ != nullptr && !kept_) CLI_FreeExtendCmdElementVec(extended_);
  }

  bool made() const { return elements_ != nullptr && extended_ != nullptr; }
  CliVector& elements() { return *elements_; }
  CliVector& extended() { return *extended_; }
  // An installed command refers to the extended elements from now on.
  void keep_extended() { kept_ = true; }

 private:
  CliVector* elements_;
  CliVector* extended_;
  bool kept_ = false;
};

}  // namespace yrn
