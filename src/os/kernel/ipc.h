// Messages between modules, addressed by application number. The receiver always gets a copy of its
// own, through its queue or its function, and a send never waits for room.

#pragma once

#include <cstdint>
#include <utility>

#include "base/bytes.h"
#include "base/call_site.h"
#include "os/kernel/wait_flags.h"

namespace yrn {

inline constexpr uint32_t kIpcApplications = 88;
inline constexpr uint32_t kIpcCswm = 77;
inline constexpr uint32_t kIpcCmtm = 78;
inline constexpr uint32_t kIpcDiagnose = 80;

// There is one node.
inline constexpr uint32_t kIpcOwnNode = 0;

// Send flags. The upper half holds a priority plus 1, on which nothing acts.
inline constexpr uint32_t kIpcSynchronous = 0x4;
inline constexpr uint32_t kIpcToGroup = 0x10;
inline constexpr uint32_t kIpcBroadcast = 0x20;

// Results; each is also recorded as the error 0x20001D00 plus its number.
inline constexpr uint32_t kIpcNotStarted = 1;
inline constexpr uint32_t kIpcBadArgument = 2;
inline constexpr uint32_t kIpcNoFunction = 3;
inline constexpr uint32_t kIpcNoQueue = 4;
inline constexpr uint32_t kIpcBadApplication = 5;
inline constexpr uint32_t kIpcBadNode = 6;
inline constexpr uint32_t kIpcNoMemory = 9;
inline constexpr uint32_t kIpcNotRegistered = 11;
inline constexpr uint32_t kIpcAlreadyRegistered = 12;
inline constexpr uint32_t kIpcUnknownGroup = 14;
inline constexpr uint32_t kIpcEmptyGroup = 16;
inline constexpr uint32_t kIpcAlreadyMember = 17;
inline constexpr uint32_t kIpcBadGroupOrMember = 18;
inline constexpr uint32_t kIpcNotAMessage = 22;
inline constexpr uint32_t kIpcNotDelivered = 33;

enum class IpcMode : uint32_t { kQueue = 1, kFunction = 2 };
enum class IpcEvent : uintptr_t { kReceived = 1, kSendFinished = 2 };
enum class IpcSendStatus : uint8_t { kPending, kDelivered, kFailed };

// Frees a message by its data pointer; null is ignored.
void IPC_FreeMsg(void* data, CallSite where = CallSite::here());

// Owns one message, or none.
class IpcMessage {
 public:
  IpcMessage() = default;
  explicit IpcMessage(void* data) : data_(data) {}
  IpcMessage(IpcMessage&& other) noexcept : data_(other.release()) {}
  IpcMessage& operator=(IpcMessage&& other) noexcept {
    IPC_FreeMsg(std::exchange(data_, other.release()));
    return *this;
  }
  ~IpcMessage() { IPC_FreeMsg(data_); }

  explicit operator bool() const { return data_ != nullptr; }
  void* data() const { return data_; }  // aligned for a pointer
  MutableBytes bytes() const;
  void* release() { return std::exchange(data_, nullptr); }

 private:
  void* data_ = nullptr;
};

// What a queue-mode application reads from its queue. It then owns the message.
struct IPC_QUE_MSG_S {
  IpcEvent event;
  void* message;
  uintptr_t length;
  uintptr_t reserved;
};

// Runs in the sender's thread. For kReceived `node` and `peer` are the source; for kSendFinished
// they are the group (or 0) and the destination.
using IpcFunction = void (*)(IpcEvent event, uint32_t application, uint32_t node, uint32_t peer,
                             IpcMessage message, uint32_t length);

uint32_t IPC_Init();
uint32_t IPC_Create(uint32_t application, IpcMode mode, uint32_t queue,
                    IpcFunction function = nullptr);
uint32_t IPC_Delete(uint32_t application);

// Empty without memory or for a length of 0. The data are zero.
IpcMessage IPC_AllocMsg(uint32_t length, uint32_t module, CallSite where = CallSite::here());

// Sends the first `length` bytes. The source must be registered. A synchronous sender keeps its
// message and gets kIpcNotDelivered when the receiver is missing or full. An asynchronous send that
// gives 0 has taken the message, which comes back to the source with kSendFinished.
uint32_t IPC_Send(uint32_t source, uint32_t node_or_group, uint32_t destination, uint32_t flags,
                  IpcMessage& message, uint32_t length);

// How the last send of the message ended.
uint32_t IPC_GetSendStatus(IpcSendStatus& status, const IpcMessage& message);

// A task's registration in queue mode, together with its queue.
class IpcMailbox {
 public:
  // Creates a blocking queue and registers the application with it; false when either fails.
  bool open(uint32_t application, const char* queue_name, uint32_t capacity);
  // Withdraws the application, frees the messages that nobody has read and deletes the queue.
  void close();

  // The next message; none when the queue is empty (kVosNoWait), at the time-out, when woken or
  // after close().
  IpcMessage receive(uint32_t flags = kVosWait, uint32_t timeout_ms = kVosForever) const;

 private:
  uint32_t application_ = 0;
  uint32_t queue_ = 0;
};

// Has a mailbox's receive() give no message, once. Unlike a send, this needs no memory.
void wake_ipc_mailbox(uint32_t application);

// For the files of the IPC layer.

bool ipc_started();
// Reports and records the error, and gives it back.
uint32_t ipc_error(uint32_t number, CallSite where = CallSite::here());
// Whether a receiver in this mode has what it needs: 0, kIpcNoFunction or kIpcNoQueue.
uint32_t check_ipc_mode(IpcMode mode, uint32_t queue, bool has_function,
                        CallSite where = CallSite::here());

}  // namespace yrn
