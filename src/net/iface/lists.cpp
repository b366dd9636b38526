// The interface lists and their walks. Runs in the task that configures interfaces, inside the
// global section.

#include "net/iface/lists.h"

#include "base/bytes.h"
#include "base/strings.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/name_tree.h"
#include "net/iface/names.h"
#include "net/iface/number_text.h"
#include "os/global_section.h"
#include "os/kernel/wait_lists.h"

namespace yrn {
namespace {

// Interface records are chained through pointers inside the records themselves, and this state
// holds the two ends of the main chain. Insertion keeps the name order, and removal repairs the
// chain and the tail. The walks step from record to record by a chosen order, and IfSafeWalk also
// registers its position with a wait list so that a free can move it on. A look-up by name first
// parses the text, then searches a sub-interface chain or asks the name tree.
struct ListState {
  IFNET_S* head = nullptr;
  IFNET_S* tail = nullptr;
};
// Both ends are null while there is no main interface; otherwise the tail's if_pstNext is null.
ListState lists;

// Zero marks a main interface. This decides how if_pstNext is read: as the next main interface, or
// as the next sub-interface of the same one.
bool is_sub_interface(const IFNET_S& ifnet) { return ifnet.if_ulSubIfNo != 0; }

// Where a walk goes once a record's own children are behind it: its next channel sibling, the
// main interface after its channel parent, or the next main interface.
IFNET_S* after_record(const IFNET_S& ifnet) {
  if (ifnet.if_pstNextChan != nullptr) return ifnet.if_pstNextChan;
  // A channel child has no place of its own in the main chain, so the walk goes on from its
  // parent's.
  if (ifnet.if_pstChanParent != nullptr) return ifnet.if_pstChanParent->if_pstNext;
  return ifnet.if_pstNext;
}

IFNET_S* after_sub_interfaces(const IFNET_S& ifnet) {
  // Channels come after sub-interfaces in a full walk; this step also serves a record that has no
  // sub-interfaces.
  return ifnet.if_pstFirstChan != nullptr ? ifnet.if_pstFirstChan : after_record(ifnet);
}

// The next main interface after a sub-interface's main interface.
IFNET_S* main_after(const IFNET_S& sub) {
  return sub.if_pstMainIf != nullptr ? sub.if_pstMainIf->if_pstNext : nullptr;
}

}  // namespace

IFNET_S* IF_GetIfListHead() { return lists.head; }

// The step depends on nothing but the record's links and the order. With main interfaces A and B,
// where A has sub-interfaces A.1 and A.2 and channel A:0, kIfWalkAll gives A, A.1, A.2, A:0, B,
// and kIfWalkMainsAndSubIfs gives A, A.1, A.2, B.
IFNET_S* IF_GetNextByOrder(const IFNET_S* ifnet, uint32_t order) {
  if (ifnet == nullptr) return nullptr;
  const IFNET_S& r = *ifnet;
  switch (order) {
    case kIfWalkChannelsThenMains:
      if (r.if_pstFirstChan != nullptr) return r.if_pstFirstChan;
      if (r.if_pstNextChan != nullptr) return r.if_pstNextChan;
      return r.if_pstChanParent != nullptr ? r.if_pstChanParent->if_pstNext : nullptr;
    case kIfWalkMainsAndSubIfs:
      if (r.if_pstFirstSubIf != nullptr) return r.if_pstFirstSubIf;
      if (!is_sub_interface(r)) return r.if_pstNext;
      return r.if_pstNext != nullptr ? r.if_pstNext : main_after(r);
    case kIfWalkMains:
      // A sub-interface ends this walk, since its if_pstNext leads to a sibling and not to a main
      // interface.
      return is_sub_interface(r) ? nullptr : r.if_pstNext;
    case kIfWalkChannels:
      // The walk goes down into a channel's own channels but does not climb back, so it ends with
      // the deepest chain it entered.
      return r.if_pstFirstChan != nullptr ? r.if_pstFirstChan : r.if_pstNextChan;
    case kIfWalkSubIfs:
      if (r.if_pstFirstSubIf != nullptr) return r.if_pstFirstSubIf;
      return is_sub_interface(r) ? r.if_pstNext : nullptr;
    case kIfWalkAll:
      // A sub-interface goes on with its main interface's channels, so that none is missed.
      if (r.if_pstFirstSubIf != nullptr) return r.if_pstFirstSubIf;
      if (is_sub_interface(r)) {
        if (r.if_pstNext != nullptr) return r.if_pstNext;
        return r.if_pstMainIf != nullptr ? after_sub_interfaces(*r.if_pstMainIf) : nullptr;
      }
      return after_sub_interfaces(r);
    default:
      return nullptr;
  }
}

IFNET_S* IF_GetNextIf(const IFNET_S* ifnet, uint32_t flags) {
  // The orders are compared as whole values, so the added flag must be taken off first or no case
  // would match.
  const uint32_t order = flags & ~kIfWalkWithTemporary;
  IFNET_S* next = IF_GetNextByOrder(ifnet, order);
  if ((flags & kIfWalkWithTemporary) != 0) return next;
  // A Temporary record is stepped over, not cut off: the walk continues from it and can still
  // reach its children. The record a caller starts from is not filtered.
  while (next != nullptr && (next->ulProperty & kIfTemporary) != 0) {
    next = IF_GetNextByOrder(next, order);
  }
  return next;
}

IfSafeWalk::IfSafeWalk(IFNET_S* first, uint32_t order) : order_(order), current_(first) {
  // Without a registration a free could not move the walk, so it is emptied at once and next()
  // gives null.
  if (VOS_WaitListReg(kIfWalkWaitType, handle_, IF_WalkGetNext) != 0) current_ = nullptr;
}

IfSafeWalk::~IfSafeWalk() {
  if (handle_ != 0) VOS_WaitListUnReg(handle_);
}

IFNET_S* IfSafeWalk::next() {
  // The section covers both the step and the new position, so a free that also runs inside it
  // cannot come between them.
  const GlobalSection section;
  // The first call hands out the starting record itself; stepping begins with the second.
  if (started_) {
    // A free that moved the walk has parked it on the record to go on with.
    current_ = parked_ != current_ ? parked_ : IF_GetNextIf(current_, order_);
  }
  started_ = true;
  // Both must be equal before the caller gets the record, because a difference is how the next
  // call learns of a free.
  parked_ = current_;
  VOS_WaitListSet(handle_, reinterpret_cast<uintptr_t>(current_),
                  reinterpret_cast<uintptr_t>(this));
  return current_;
}

uintptr_t IfSafeWalk::IF_WalkGetNext(uintptr_t cursor, uintptr_t& next_cursor) {
  auto* walk = reinterpret_cast<IfSafeWalk*>(cursor);
  next_cursor = cursor;
  if (walk == nullptr) return 0;
  // The parked record is still in its lists: it is being freed right now.
  walk->parked_ = IF_GetNextIf(walk->parked_, walk->order_);
  return reinterpret_cast<uintptr_t>(walk->parked_);
}

void IF_AddToList(IFNET_S* parent, IFNET_S& ifnet, std::string_view name) {
  ifnet.if_pstNext = nullptr;
  // Working through the address of the first pointer lets the main list and a parent's
  // sub-interface list share the code below.
  IFNET_S** first = &lists.head;
  if (parent != nullptr) {
    ifnet.if_pstMainIf = parent;
    first = &parent->if_pstFirstSubIf;
  }
  if (*first == nullptr) {
    *first = &ifnet;
    if (parent == nullptr) lists.tail = &ifnet;
    return;
  }
  // A non-zero answer is taken to mean that the new name goes before the record compared with. The
  // name comes from the argument, not from the new record.
  if (IF_CompareIfName(name, (*first)->if_szIfName.data()) != 0) {
    ifnet.if_pstNext = *first;
    *first = &ifnet;
    return;
  }
  IFNET_S* at = *first;
  // The loop stops at the last record that the name does not precede, so the new one goes right
  // behind it and the order holds.
  while (at->if_pstNext != nullptr &&
         IF_CompareIfName(name, at->if_pstNext->if_szIfName.data()) == 0) {
    at = at->if_pstNext;
  }
  ifnet.if_pstNext = at->if_pstNext;
  at->if_pstNext = &ifnet;
  if (parent == nullptr && ifnet.if_pstNext == nullptr) lists.tail = &ifnet;
}

namespace {

// Takes a record out of a chain linked through `link`; false when it is not there.
bool unlink(IFNET_S*& first, IFNET_S& ifnet, IFNET_S* IFNET_S::*link, IFNET_S** before) {
  IFNET_S* previous = nullptr;
  for (IFNET_S* at = first; at != nullptr; previous = at, at = at->*link) {
    if (at != &ifnet) continue;
    (previous == nullptr ? first : previous->*link) = ifnet.*link;
    // A null predecessor means that the record was the first. The removed record's own link is
    // left as it was.
    if (before != nullptr) *before = previous;
    return true;
  }
  return false;
}

}  // namespace

void IF_DelFromList(IFNET_S* parent, IFNET_S& ifnet) {
  if (parent != nullptr) {
    // The parent does not say which kind of child this is, so the channel chain is tried when the
    // sub-interface chain lacks it.
    if (!unlink(parent->if_pstFirstSubIf, ifnet, &IFNET_S::if_pstNext, nullptr)) {
      unlink(parent->if_pstFirstChan, ifnet, &IFNET_S::if_pstNextChan, nullptr);
    }
    return;
  }
  IFNET_S* previous = nullptr;
  if (!unlink(lists.head, ifnet, &IFNET_S::if_pstNext, &previous)) return;
  // Removing the last record moves the tail to its predecessor, or to null when the list is now
  // empty.
  if (lists.tail == &ifnet) lists.tail = previous;
}

IFNET_S* IF_AddChan(IFNET_S& parent, IFNET_S& ifnet) {
  ifnet.if_pstNextChan = nullptr;
  ifnet.if_pstChanParent = &parent;
  if (parent.if_pstFirstChan == nullptr) {
    parent.if_pstFirstChan = &ifnet;
    // The parent stands for the predecessor when the new child is the first.
    return &parent;
  }
  IFNET_S* last = parent.if_pstFirstChan;
  while (last->if_pstNextChan != nullptr) last = last->if_pstNextChan;
  last->if_pstNextChan = &ifnet;
  return last;
}

IFNET_S* IF_DelChan(IFNET_S& parent, IFNET_S& ifnet) {
  IFNET_S* previous = nullptr;
  if (unlink(parent.if_pstFirstChan, ifnet, &IFNET_S::if_pstNextChan, &previous)) {
    return previous != nullptr ? previous : &parent;
  }
  // For a record that is not among the children, the answer is the last child, or null if there
  // are none.
  IFNET_S* last = parent.if_pstFirstChan;
  while (last != nullptr && last->if_pstNextChan != nullptr) last = last->if_pstNextChan;
  return last;
}

IFNET_S* IF_GetNthChan(const IFNET_S* ifnet, uint32_t n) {
  if (ifnet == nullptr) return nullptr;
  IFNET_S* child = ifnet->if_pstFirstChan;
  // Counting starts at 0, so with two children n = 1 gives the second and n = 2 gives null.
  for (; child != nullptr && n > 0; --n) child = child->if_pstNextChan;
  return child;
}

uint32_t IF_CountChans(uint32_t index) {
  const IFNET_S* ifnet = IF_GetIfByIndex(index);
  uint32_t count = 0;
  for (const IFNET_S* child = ifnet ? ifnet->if_pstFirstChan : nullptr; child != nullptr;
       child = child->if_pstNextChan) {
    ++count;
  }
  return count;
}

std::vector<uint32_t> IF_GetChanIfIndexes(const IFNET_S& ifnet) {
  std::vector<uint32_t> indexes;
  for (const IFNET_S* child = ifnet.if_pstFirstChan; child != nullptr;
       child = child->if_pstNextChan) {
    indexes.push_back(child->if_ulIfIndex);
  }
  return indexes;
}

IFNET_S* IF_FirstSubIf(const IFNET_S* ifnet) {
  // The test keeps a sub-interface from being taken for a main one; IF_NextSubIf makes the
  // opposite test, so that it does not run along the main list.
  return ifnet != nullptr && !is_sub_interface(*ifnet) ? ifnet->if_pstFirstSubIf : nullptr;
}

IFNET_S* IF_NextSubIf(const IFNET_S* ifnet) {
  return ifnet != nullptr && is_sub_interface(*ifnet) ? ifnet->if_pstNext : nullptr;
}

IFNET_S* IF_FindMainIf(std::string_view name) {
  for (IFNET_S* at = lists.head; at != nullptr; at = at->if_pstNext) {
    if (compare_case_blind(name, at->if_szIfName.data()) == 0) return at;
  }
  return nullptr;
}

IFNET_S* IF_FindSubIf(const IFNET_S* main, uint32_t number) {
  for (IFNET_S* sub = IF_FirstSubIf(main); sub != nullptr; sub = sub->if_pstNext) {
    // Numbers are stored one higher than they are written, which leaves 0 for main interfaces:
    // number 0 is found as 1.
    if (sub->if_ulSubIfNo == number + 1) return sub;
  }
  return nullptr;
}

IFNET_S* IF_FindSubIfByName(std::string_view canonical) {
  std::array<char, 48> main_name{};
  std::string_view text = canonical;
  // The text is split at the '.': for "Serial1/0.5" the main name is "Serial1/0" and the number is
  // 5, stored as 6. A name without a '.' finds nothing.
  if (IF_CopyUntil(text, main_name, '.', main_name.size() - 1) != kIfCopyStopped) return nullptr;
  uint32_t number = 0;
  if (text.empty() || IF_ParseNumToEnd(text, number) != 0) return nullptr;
  return IF_FindSubIf(IF_FindMainIf(main_name.data()), number);
}

IFNET_S* IF_GetIfByName(std::string_view name) {
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, name) != 0) return nullptr;
  // Sub-interfaces are not kept in the name tree, so they are searched for through their main
  // interface's list.
  if (parsed.ulSubPos != 0) return IF_FindSubIfByName(parsed.szIfName.data());
  return IF_FindInNameTree(parsed);
}

IF_PORT_S* IF_FindDevByName(IF_PORT_S* first, std::string_view name) {
  for (IF_PORT_S* port = first; port != nullptr; port = port->pNext) {
    if (compare_case_blind(field_text(port->szName), name) == 0) return port;
  }
  return nullptr;
}

}  // namespace yrn
