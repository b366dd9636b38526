// The texts of the socket error numbers. Applications show and compare them, so their blanks and
// their spelling stay as they are.

#include <yrn/socket.h>

#include <algorithm>
#include <iterator>

#include "log/log.h"

namespace yrn {
namespace {

// One error number and its text. The text points to a string literal, which lives as long as the
// program, so yrn_strerror can hand it out without a copy and the caller must not free it.
struct VsockErrRow {
  int32_t code;
  const char* text;
};

// Rows are found by their code and not by their position, because the codes have gaps: after -114
// comes -120, and after -122 comes 1000. A new row may stand anywhere, but its code must be new,
// since the search stops at the first match and would never reach a second row with the same code.
// Blanks inside and at the ends of a text are part of it; the text of 1003, for one, has no blank
// at its end.
constexpr VsockErrRow kErrorTexts[] = {
    {-1, " Operation not permitted  or  YRN_EINVAL "},
    {-2, " No such file or directory "},
    {-3, " No such process "},
    {-4, " Interrupted system call "},
    {-5, " Input/output error "},
    {-6, " Device not configured "},
    {-7, " Argument list too long "},
    {-8, " Exec format error "},
    {-9, " Bad file descriptor "},
    {-10, " No child processes "},
    {-11, " Resource deadlock avoided "},
    {-12, " Cannot allocate memory "},
    {-13, " Permission denied "},
    {-14, " Bad address "},
    {-15, " Block device required "},
    {-16, " Device busy "},
    {-17, " File exists "},
    {-18, " Cross-device link "},
    {-19, " Operation not supported by device "},
    {-20, " Not a directory "},
    {-21, " Is a directory "},
    {-22, " Invalid argument "},
    {-23, " Too many open files in system "},
    {-24, " Too many open files "},
    {-25, " Inappropriate ioctl for device "},
    {-26, " Text file busy "},
    {-27, " File too large "},
    {-28, " No space left on device "},
    {-29, " Illegal seek "},
    {-30, " Read-only file system "},
    {-31, " Too many links "},
    {-32, " Broken pipe "},
    {-33, " Numerical argument out of domain "},
    {-34, " Result too large "},
    {-35, " Resource temporarily unavailable  or  Operation would block "},
    {-36, " Operation now in progress "},
    {-37, " Operation already in progress "},
    {-38, " Socket operation on non-socket "},
    {-39, " Destination address required "},
    {-40, " Message too LONG "},
    {-41, " Protocol wrong type for socket "},
    {-42, " Protocol not available "},
    {-43, " Protocol not supported "},
    {-44, " Socket type not supported "},
    {-45, " Operation not supported "},
    {-46, " Protocol family not supported "},
    {-47, " Address family not supported by protocol family "},
    {-48, " Address already in use "},
    {-49, " Can't assign requested address "},
    {-50, " Network is down "},
    {-51, " Network is unreachable "},
    {-52, " Network dropped connection on reset "},
    {-53, " Software caused connection abort "},
    {-54, " Connection reset by peer "},
    {-55, " No buffer space available "},
    {-56, " Drops a packet because queue us full "},
    {-57, " Socket is already connected "},
    {-58, " Socket is not connected "},
    {-59, " Can't send after socket shutdown "},
    {-60, " Too many references: can't splice "},
    {-61, " Operation timed out "},
    {-62, " Connection refused "},
    {-63, " Too many levels of symbolic links "},
    {-64, " File name too long "},
    {-65, " Host is down "},
    {-66, " No route to host "},
    {-67, " Directory not empty "},
    {-68, " Too many processes "},
    {-69, " Too many users "},
    {-70, " Disc quota exceeded "},
    {-71, " Stale NFS file handle "},
    {-72, " Too many levels of remote in path "},
    {-73, " RPC struct is bad "},
    {-74, " RPC version wrong "},
    {-75, " RPC prog. not avail "},
    {-76, " Program version wrong "},
    {-77, " Bad procedure for program "},
    {-78, " No locks available "},
    {-79, " Function not implemented "},
    {-80, " Inappropriate file type or format "},
    {-81, " Authentication error "},
    {-82, " Need authenticator "},
    {-83, " Must be equal largest errno "},
    {-84, " restart syscall "},
    {-85, " don't modify regs,  just return "},
    {-86, " don't create task "},
    {-87, " don't delete task "},
    {-88, " have not task "},
    {-89, " can't set pritioy "},
    {-90, " time is out "},
    {-91, " ev_nowait is select "},
    {-92, " node's object table full "},
    {-93, " delete queue fail "},
    {-94, " send message fail "},
    {-95, " receive message fail "},
    {-96, " sm create fail "},
    {-97, " sm delete fail "},
    {-98, " sm p fail "},
    {-99, " sm v fail "},
    {-100, " has not find the tcb "},
    {-101, " has not create tcb "},
    {-102, " tcb has not delete "},
    {-103, " YRN_ENONBIO "},
    {-104, " YRN_ENOASYNC "},
    {-105, " YRN_ENOSETOWN "},
    {-106, " YRN_ENOGETOWN "},
    {-107, " YRN_ENOFIONBIO "},
    {-108, " YRN_ENOFIOASYNC "},
    {-109, " YRN_ENOFIOBACKCALL "},
    {-110, " YRN_ENOMG "},
    {-111, " YRN_EBLOCKING "},
    {-112, " YRN_ENOTUDPSOCK "},
    {-113, " YRN_ETCBINUSE "},
    {-114, " YRN_ESNDBUFHIWAT "},
    {-120, " YRN_EMORECONTROL "},
    {-121, " YRN_EVOIDINPCB "},
    {-122, " YRN_EVOIDTCPCB "},
    {1000, " YRN_ENOREMOTEHOST "},
    {1001, " YRN_ENOREMOTEADDR "},
    {1002, " YRN_ENOBUF "},
    {1003, " call unbind return this error for not bind yes"},
};

// The few error numbers that are not negative.
constexpr int32_t kFirstPositiveCode = 1000;
// Both bounds belong to the range: 1000 and 1004 pass the check in yrn_strerror, while 999 and
// 1005 are turned away with a log line.
constexpr int32_t kLastPositiveCode = 1004;

}  // namespace
}  // namespace yrn

using namespace yrn;

// Returns null for a number without a text, so callers have to test the result before they print
// or compare it. The table is constant and the search changes nothing, which lets several threads
// look up texts at once without a lock.
const char* yrn_strerror(int32_t code) {
  // Negative numbers skip the range test altogether. Zero, which the calls return for success, is
  // not an error number: it fails the test, is logged and gives null, as 1 or 999 would.
  if (code >= 0 && (code < kFirstPositiveCode || code > kLastPositiveCode)) {
    VSOCK_WARN("Parameter error,  must be less then 0!");
    return nullptr;
  }
  // A linear search through the codes. For -35 it passes the rows from -1 to -34 and stops at the
  // one after them.
  const auto* row = std::ranges::find(kErrorTexts, code, &VsockErrRow::code);
  // A number that passed the range test may still have no row. For example, -115 lies in a gap, so
  // the search runs to the end and the answer is null, this time without a log line.
  return row != std::end(kErrorTexts) ? row->text : nullptr;
}
