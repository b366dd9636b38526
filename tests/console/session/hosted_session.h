// A session whose task is the test's own: it attaches to a line, runs a body that pages or asks,
// and detaches. The test types the answers on the line's recording driver meanwhile.

#pragma once

#include <functional>
#include <memory>

#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "os/kernel/tasks.h"
#include "support/library/os_fixture.h"

namespace yrn::test {

inline void run_as_session(uint32_t line, const std::function<void()>& body) {
  TestTask task([&] {
    auto session = std::make_shared<ExecSession>();
    session->ulLineIndex = line;
    TaskId self = kNoTask;
    VOS_T_GetSelfID(self);
    session->ulTaskId = self;
    session->thread = VOS_GetCurrentTaskHandle();
    session->pstTexts = &EXEC_GetTextTablesByLang(kExecEnglish);
    LINE_PhyAttach(line, kLineAttach, reinterpret_cast<uintptr_t>(session.get()));
    body();
    LINE_PhyAttach(line, kLineDetach, 0);
  });
  task.join();
}

}  // namespace yrn::test
