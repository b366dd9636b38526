#include "net/ip/multicast.h"

#include <algorithm>

#include "net/iface/index_table.h"
#include "net/ip/control_block.h"
#include "net/ip/header.h"
#include "net/socket/errors.h"
#include "net/socket/protocol.h"

namespace yrn {
namespace {

using Membership = IP_MOPTIONS_S::Membership;

constexpr size_t kMaxMemberships = 4096;

bool is_at_defaults(const IP_MOPTIONS_S& options) {
  const IP_MOPTIONS_S defaults;
  return options.if_index == defaults.if_index && options.ttl == defaults.ttl &&
         options.loop == defaults.loop && options.memberships.empty();
}

// The caller gives the group in network order. Nothing unless it is a multicast address.
std::optional<Membership> membership_in(const SocketOption& option) {
  std::optional<Membership> membership = option.exactly<Membership>();
  if (!membership) return std::nullopt;
  membership->group = swap32(membership->group);
  return is_multicast(membership->group) ? membership : std::nullopt;
}

int32_t enter_group(const Membership& membership) {
  IP_CTL_S* control = find_ip_control_block(membership.if_index);
  if (!control) return kEAddrNotAvail;
  return IP_AddMultiAddr(membership.group, *control) ? 0 : kENoBufs;
}

int32_t leave_group(const Membership& membership) {
  const IFNET_S* interface = IF_GetIfByIndex(membership.if_index);
  if (!interface || IF_IsTempIf(membership.if_index)) return 0;
  return IP_DelMultiAddr(membership.group, interface->if_pstIpCtl);
}

int32_t add_membership(const SocketOption& option, IP_MOPTIONS_S& options) {
  const std::optional<Membership> membership = membership_in(option);
  if (!membership || membership->if_index == kNoInterface) return kEInval;
  auto& memberships = options.memberships;
  if (std::ranges::find(memberships, *membership) != memberships.end()) return kEAddrInUse;
  if (memberships.size() >= kMaxMemberships) return kETooManyRefs;
  try {
    memberships.push_back(*membership);
  } catch (const std::bad_alloc&) {
    return kENoMem;
  }
  const int32_t result = enter_group(*membership);
  if (result != 0) memberships.pop_back();
  return result;
}

int32_t drop_membership(const SocketOption& option, IP_MOPTIONS_S& options) {
  const std::optional<Membership> membership = membership_in(option);
  if (!membership) return kEInval;
  if (std::erase(options.memberships, *membership) == 0) return kEAddrNotAvail;
  return leave_group(*membership);
}

template <typename Value, typename Field>
int32_t set_field(const std::optional<Value>& value, Field& field) {
  if (!value) return kEInval;
  field = *value;
  return 0;
}

int32_t apply(const SocketOption& option, IP_MOPTIONS_S& options) {
  const std::optional<uint8_t> byte = option.exactly<uint8_t>();
  switch (option.name()) {
    case kIpMulticastIf:
      return set_field(option.exactly<uint32_t>(), options.if_index);
    case kIpMulticastTtl:
      return set_field(byte, options.ttl);
    case kIpMulticastLoop:
      return byte > 1 ? kEInval : set_field(byte, options.loop);
    case kIpAddMembership:
      return add_membership(option, options);
    case kIpDropMembership:
      return drop_membership(option, options);
    default:
      return kEOpNotSupp;
  }
}

}  // namespace

int32_t IP_SetMOptions(const SocketOption& option, PoolPtr<IP_MOPTIONS_S>& options) {
  if (!options) options = make_pooled<IP_MOPTIONS_S>(kMemIpMulticastOptions);
  if (!options) return kENoBufs;
  const int32_t result = apply(option, *options);
  if (is_at_defaults(*options)) options.reset();
  return result;
}

int32_t IP_GetMOptions(SocketOption& option, const IP_MOPTIONS_S* options) {
  const IP_MOPTIONS_S defaults;
  const IP_MOPTIONS_S& current = options ? *options : defaults;
  switch (option.name()) {
    case kIpMulticastIf:
      return option.reply(current.if_index);
    case kIpMulticastTtl:
      return option.reply(current.ttl);
    case kIpMulticastLoop:
      return option.reply<uint8_t>(current.loop);
    default:
      return kEOpNotSupp;
  }
}

void IP_FreeMOptions(PoolPtr<IP_MOPTIONS_S> options) {
  if (options) std::ranges::for_each(options->memberships, leave_group);
}

}  // namespace yrn
