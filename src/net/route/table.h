// The stack's forwarding table: a trie of four levels with strides of 20, 4, 4 and 4 bits, so that
// a longest-prefix look-up reads at most four slots. Each prefix has a leaf, and the leaf the
// prefix's routes, of which it hands out one after the other.
//
// Any task may call. Every call takes the global section, so a look-up of IP or of the socket
// layer, which hold it already, only nests. A route that a call gives stays valid only while the
// caller holds the section: a request may free it as soon as it is left. Until RT_Init there is no
// table, and every look-up finds no route.

#pragma once

#include <cstdint>

#include "net/socket/types.h"

namespace yrn {

inline constexpr uint32_t kMemRouteMessage = 0x01100223;
inline constexpr uint32_t kMemRouteTable = 0x01100224;

// Kinds of a request, in the low 16 bits of its type word.
inline constexpr uint32_t kRtMsgAdd = 1;
inline constexpr uint32_t kRtMsgDelete = 2;
inline constexpr uint32_t kRtMsgRefresh = 3;

// Bits of a route's flags.
inline constexpr uint32_t kRtReject = 0x1000;
inline constexpr uint32_t kRtBlackhole = 0x8000;

// Results of RT_Request.
inline constexpr int32_t kRtOk = 0;
inline constexpr int32_t kRtNoMemoryForPath = 1;  // a further route of a prefix that exists
inline constexpr int32_t kRtNotFound = -1002;
inline constexpr int32_t kRtNoMemory = -1003;
inline constexpr int32_t kRtBadType = -1004;

// Classes of a look-up.
inline constexpr uint32_t kRtClassNormal = 0;
inline constexpr uint32_t kRtClassReject = 1;
inline constexpr uint32_t kRtClassNone = 2;
inline constexpr uint32_t kRtClassBlackhole = 3;

// A request, as its sender builds it. Addresses are in network byte order.
struct RT_MSG_S {
  uint32_t ulType;
  uint32_t ulDestination;
  uint32_t ulMask;
  uint32_t ulGateway;  // 0 in a delete: every route of the prefix
  uint32_t ulLocalAddress;
  uint32_t ulWord6;
  uint32_t ulFlags;
  uint32_t ulIfIndex;
  uint32_t ulWord9;
  uint32_t ulWord10;
  uint32_t ulWord11;
};

struct RT_LEAF_S;

// One path of a prefix, with the message's words as they came.
struct RT_ENTRY_S {
  uint32_t ulDestination;
  uint32_t ulMask;
  uint32_t ulGateway;
  uint32_t ulLocalAddress;
  uint32_t ulWord6;
  uint32_t ulFlags;
  uint32_t ulIfIndex;
  uint32_t ulWord9;
  uint32_t ulWord10;
  uint32_t ulUseCount;
  uint32_t ulWord11;
  uint32_t ulIfIndexCopy;
  RT_ENTRY_S* pNext;  // the paths of one prefix form a ring
  RT_ENTRY_S* pPrev;
};

// What a caller zeroes, fills with a destination (family kAfInet) and hands to a look-up.
struct RT_QUERY_S {
  RT_ENTRY_S* route = nullptr;
  SockAddrIn destination{};
};

// Builds the empty table; a second call frees the first table before. 0, or kRtNoMemory.
int32_t RT_Init();

// Applies a request: kRtOk or one of the results above, and kRtNoMemory before RT_Init. `route`,
// when given, is cleared and then receives the route that an add or refresh made or refreshed.
int32_t RT_Request(const RT_MSG_S& message, RT_ENTRY_S** route = nullptr);

// The longest prefix that covers the destination: its current route, or null, goes into the query.
// With round robin the prefix's next route becomes current.
void RT_Lookup(RT_QUERY_S& query, bool round_robin);

// A look-up, then one of the classes above. The first advances the round robin.
uint32_t RT_LookupClass(RT_QUERY_S& query);
uint32_t RT_LookupClassNoRR(RT_QUERY_S& query);

// The route of exactly this prefix whose gateway and interface (either copy) match, or null; all in
// host byte order. The second also gives the prefix's leaf, or null.
RT_ENTRY_S* RT_FindRoute(uint32_t destination, uint32_t mask, uint32_t gateway, uint32_t if_index);
RT_ENTRY_S* RT_FindRouteEx(uint32_t destination, uint32_t mask, uint32_t gateway, uint32_t if_index,
                           RT_LEAF_S** leaf);

// Whether RT_Init has built the table's root.
bool RT_IsBuilt();

// The bytes that the table holds, and the blocks.
uint32_t RT_GetMemBytes();
uint32_t RT_GetMemBlocks();
void RT_ResetMemStat();

// The number of nodes below the root, of prefixes and of routes in the table.
uint32_t RT_GetNodeCount();
uint32_t RT_GetLeafCount();
uint32_t RT_GetRouteCount();

// Dates are year << 16 | month << 8 | day, times hour << 16 | minute << 8 | second. Seconds since
// 1970 without a time zone; 0 for a month outside 1 to 12.
void RT_DateToSeconds(uint32_t date, uint32_t time, uint32_t& seconds);
// The current time so, also stored through `seconds` when given; 0 when it cannot be read.
uint32_t RT_NowSeconds(uint32_t* seconds = nullptr);

}  // namespace yrn
