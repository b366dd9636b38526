// A telnet client that stops reading: the session's own output then waits in its write, as long
// as the line's idle limit, for room that the client never makes.

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/vty/server.h"
#include "net/socket/buffer.h"
#include "net/socket/descriptors.h"
#include "net/socket/socket.h"
#include "os/global_section.h"
#include "support/network.h"
#include "support/wait.h"

namespace yrn::test {

// Whether the stack's socket of the line's connection is there and passes `look`, which sees it
// inside the global section.
template <typename Look>
bool socket_of_line(uint32_t line, Look look) {
  const std::shared_ptr<VTYDRV> driver = line_vty_driver(line);
  if (!driver) return false;
  const GlobalSection section;
  SOCK_TCB_S* table = SOCK_FindTaskTable(vty_task_id());
  if (table == nullptr || !table->in_use(driver->lSocket)) return false;
  const SOCKET_S* socket = table->entry(driver->lSocket).pstSocket;
  return socket != nullptr && look(*socket);
}

// Whether the stack's send buffer of the line's connection has less room than `room` bytes: by
// default, than a chunk of output.
inline bool send_buffer_full(uint32_t line, int32_t room = 1000) {
  return socket_of_line(
      line, [room](const SOCKET_S& socket) { return SB_Space(socket.so_stSnd) < room; });
}

// Room that no text of a session's is short enough to go into.
inline constexpr int32_t kNoRoom = 16;

// Sends keys on the line's connection without reading any answer, until the session's output is
// stuck: its send buffer is full and typed input waits unread.
inline void stall_vty(uint32_t line, const Fd& client, std::string_view keys) {
  std::string typed;
  while (typed.size() < kExecRingSize / 2) typed += keys;
  ASSERT_TRUE(eventually([&] {
    const std::shared_ptr<ExecSession> session = line_session(line);
    if (!session) return false;
    if (exec_ring_waiting(*session) == 0) return !send_all(client, to_bytes(typed));
    return send_buffer_full(line);
  }));
  ASSERT_NE(line_session(line), nullptr);
}

}  // namespace yrn::test
