// The match, switching and bad-text rings of the view types, and the displays of the parse
// statistics. The match ring is filled and read by the matcher during a replay, the others by the
// modules that shape the views; all of it under the command line's mutex, which no word check is
// ever run inside: a match on a ring runs on copies of its entries.

#include "console/cli/command_caches.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cli/command_line.h"
#include "console/cli/input_line.h"
#include "console/cli/matching.h"
#include "console/cli/system_settings.h"
#include "console/cli/text.h"
#include "console/cli/text_values.h"
#include "console/cli/tree_walk.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "console/terminal/output.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// Keeps three rings of slots per view type, for matched paths, switched paths and bad texts,
// together with the counters shown beside them. Entries go in through copy_entry and put: the
// first copies a candidate's path, the second frees what the slot held and moves the ring on.
// CLI_SetCmdStateByCache runs the matcher over copies of the switching ring and then flips bits in
// a view instance's enable map. Ring slots are read and changed under the command line's mutex,
// while the on/off switch and the counters are atomics that need no lock.
constexpr uint32_t kEnableMapBits = kViewEnableMapBytes * 8;

// Relaxed ordering is enough because the switch publishes no other data; the rings have the mutex
// for that.
std::atomic<uint32_t> cache_switch{1};

bool cache_on() { return cache_switch.load(std::memory_order_relaxed) != 0; }

// Accepts null, so the content of an empty slot can be handed over as it is. Only the path vector
// and the entry are freed: the path holds pointers to elements that other paths use too.
void free_entry(CmdCandidate* entry) {
  if (entry == nullptr) return;
  CLI_VectorFree(entry->path);
  VOS_Free_X(entry);
}

// Puts the entry into the ring's next slot, freeing what it held, and moves the slot on.
void put(CmdCacheRing& ring, uint32_t size, void* entry, void (*free_old)(void*)) {
  // Takes over the entry in every case, so a caller must not free it afterwards. The caller holds
  // the mutex, since next is read here and moved below.
  const uint32_t slot = ring.next;
  free_old(CLI_VectorSlot<void>(*ring.entries, slot));
  if (CLI_VectorSetIndex(*ring.entries, slot, entry) == kCliNoSlot) {
    // The old content is already freed at this point, so the slot must be emptied or it would keep
    // a dangling pointer. The next slot stays where it is and is tried again by the following
    // entry.
    CLI_VectorUnset(*ring.entries, slot);
    free_old(entry);
    return;
  }
  // Wraps at the ring's fixed size: with 4 slots, slot 3 is followed by slot 0, which then holds
  // the oldest entry.
  ring.next = (slot + 1) % size;
}

// Compares position by position by the descriptor texts and not by the element pointers, so
// different elements with the same wording count as equal. An empty position equals only another
// empty one.
bool same_texts(const CliVector& a, const CliVector& b) {
  if (a.used != b.used) return false;
  for (size_t i = 0; i < a.used; ++i) {
    const auto* x = static_cast<const CmdElement*>(a.slots[i]);
    const auto* y = static_cast<const CmdElement*>(b.slots[i]);
    if (x == nullptr || y == nullptr) {
      if (x != y) return false;
      continue;
    }
    if (!CLI_EqualIgnoringCase(x->descriptor->text, y->descriptor->text)) return false;
  }
  return true;
}

// Makes an entry with a path vector of its own, which the caller must free or hand to put; null
// means that nothing was kept. The record is left null, and callers that need it set it
// afterwards. Entries of the switching ring therefore carry no record.
CmdCandidate* copy_entry(const CmdCandidate& candidate, uint32_t slot) {
  CliVector* path = CLI_VectorCopy(*candidate.path);
  if (path == nullptr) return nullptr;
  if (CLI_CandidateComplete(candidate) != 0) CLI_VectorUnset(*path, path->used - 1);
  auto* entry = static_cast<CmdCandidate*>(VOS_Malloc_X(kCliMemCandidate, sizeof(CmdCandidate)));
  if (entry == nullptr) {
    CLI_VectorFree(path);
    return nullptr;
  }
  *entry = CmdCandidate{.path = path,
                        .slot = slot,
                        .text_start = candidate.text_start,
                        .tolerated = candidate.tolerated,
                        .collision = candidate.collision,
                        .terminal = candidate.terminal,
                        .view_type = candidate.view_type,
                        .record = nullptr};
  return entry;
}

// Passes the null of an unknown instance through, so callers test one result for both an unknown
// instance and an unknown view type.
CmdTemplet* view_type_of(const CmdMode* mode) {
  return mode == nullptr ? nullptr : CLI_GetCmdTemplet(mode->view_type);
}

// The index and the cursor together name one bit of one enable map, so two element objects with
// the same pair need switching only once.
bool taken(const std::vector<const CmdElement*>& elements, const CmdElement& element) {
  for (const CmdElement* seen : elements) {
    if (seen->index == element.index && seen->cursor == element.cursor) return true;
  }
  return false;
}

}  // namespace

void CLI_SetParserCache(uint32_t on) {
  cache_switch.store(on != 0 ? 1 : 0, std::memory_order_relaxed);
}

uint32_t CLI_GetParserCache() { return cache_switch.load(std::memory_order_relaxed); }

bool CLI_SwitchCmdElement(CmdMode& mode, const CmdElement& element, uint32_t on) {
  // The map has no bit for such an index. It counts as success, so a caller switching several
  // elements goes on with the rest.
  if (element.index >= kEnableMapBits) return true;
  CmdMode* holder = &mode;
  const CmdTemplet* type = CLI_GetCmdTemplet(element.cursor);
  // The element's cursor, not the instance's view type, decides which map is used. The instance is
  // looked up before the mutex is taken.
  if (type != nullptr && kEveryViewType == type->name) holder = CLI_GetGlobalCmdMode(mode.name);
  if (holder == nullptr) return false;
  const MutexLock lock(command_line().mutex);
  // Index 19, for example, lies in byte 2 (19 / 8) at bit 3 (19 % 8), which gives the mask 0x08.
  const auto bit = static_cast<uint8_t>(1U << (element.index % 8));
  if (on != 0) {
    holder->enable_map[element.index / 8] |= bit;
  } else {
    // The complement is computed as an int, so the cast cuts it back to the eight bits of the
    // map's byte.
    holder->enable_map[element.index / 8] &= static_cast<uint8_t>(~bit);
  }
  return true;
}

void CLI_CacheMatchedCmd(CmdTemplet& view_type, const CmdCandidate& candidate) {
  const MutexLock lock(command_line().mutex);
  CmdCacheRing& ring = view_type.match_cache;
  // The slot number stored in the entry is read in the same hold of the mutex as the put below, so
  // it is the slot that the entry really gets.
  CmdCandidate* entry = copy_entry(candidate, ring.next);
  if (entry == nullptr) return;
  entry->record = candidate.record;
  // The path holds pointers, so this resets the element itself and not a copy of it.
  if (auto* last = CLI_VectorSlot<CmdElement>(*entry->path, entry->path->used - 1)) {
    last->counter = 0;
  }
  put(ring, kMatchCacheSlots, entry,
      [](void* old) { free_entry(static_cast<CmdCandidate*>(old)); });
}

void CLI_CacheDisabledCmd(CmdTemplet& view_type, const CmdCandidate& candidate) {
  const MutexLock lock(command_line().mutex);
  CmdCacheRing& ring = view_type.disable_cache;
  CmdCandidate* entry = copy_entry(candidate, ring.next);
  if (entry == nullptr) return;
  // An entry about to be overwritten takes its duplicates with it. If the slots hold A, B, A and
  // slot 0 is next, the new entry replaces the first A and slot 2 is emptied, which leaves no
  // trace of A. The old entry itself is passed over here: its path is still needed for the
  // comparisons, and put frees it.
  if (const auto* old = CLI_VectorSlot<CmdCandidate>(*ring.entries, ring.next)) {
    for (size_t i = 0; i < ring.entries->used; ++i) {
      auto* other = static_cast<CmdCandidate*>(ring.entries->slots[i]);
      if (other != nullptr && other != old && same_texts(*other->path, *old->path)) {
        CLI_VectorUnset(*ring.entries, i);
        free_entry(other);
      }
    }
  }
  put(ring, kDisableCacheSlots, entry,
      [](void* old) { free_entry(static_cast<CmdCandidate*>(old)); });
}

void CLI_CacheBadCmd(CmdTemplet& view_type, std::string_view text) {
  const MutexLock lock(command_line().mutex);
  CmdCacheRing& ring = view_type.bad_cache;
  // An equal text keeps its slot and the ring does not move, so a repeated text is not made
  // younger and still gives way in its turn.
  for (size_t i = 0; i < ring.entries->used; ++i) {
    const auto* stored = static_cast<const char*>(ring.entries->slots[i]);
    if (stored != nullptr && CLI_EqualIgnoringCase(stored, text)) return;
  }
  // The view need not end in a zero byte, but the ring's readers take the slot as a C string, so
  // the copy gets its own terminator.
  auto* copy = static_cast<char*>(VOS_Malloc_X(kCliMemWord, text.size() + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  put(ring, kBadCacheSlots, copy, [](void* old) { VOS_Free_X(old); });
}

void CLI_UncacheBadCmd(CmdTemplet& view_type, std::string_view text) {
  if (!cache_on()) return;
  const MutexLock lock(command_line().mutex);
  CliVector& entries = *view_type.bad_cache.entries;
  for (size_t i = 0; i < entries.used; ++i) {
    auto* stored = static_cast<char*>(entries.slots[i]);
    if (stored != nullptr && CLI_EqualIgnoringCase(stored, text)) {
      // The slot is emptied but next does not move back, so the gap is filled only when the ring
      // comes round to it.
      CLI_VectorUnset(entries, i);
      VOS_Free_X(stored);
      return;
    }
  }
}

uint32_t CLI_IsBadCmd(std::string_view mode_name, std::string_view text) {
  if (text.size() > kCliLineMax) return 1;
  // The ring belongs to the view type, so a text recorded through one instance is known as bad in
  // every instance of that type.
  const CmdTemplet* view_type = view_type_of(CLI_FindCmdMode(mode_name));
  if (view_type == nullptr) return 1;
  const MutexLock lock(command_line().mutex);
  const CliVector& entries = *view_type->bad_cache.entries;
  for (size_t i = 0; i < entries.used; ++i) {
    const auto* stored = static_cast<const char*>(entries.slots[i]);
    if (stored != nullptr && CLI_EqualIgnoringCase(stored, text)) return 0;
  }
  return 1;
}

// Matches the lowered line word by word against copies of the ring's entries, collects the
// elements to switch from the entries that survive, and only then changes the map. The mutex is
// not held during the match, which may run parameter checks.
uint32_t CLI_SetCmdStateByCache(std::string_view mode_name, std::string_view text, uint32_t on) {
  CmdMode* mode = CLI_FindCmdMode(mode_name);
  CmdTemplet* view_type = view_type_of(mode);
  if (view_type == nullptr || text.size() > kCliLineMax) return 1;
  char lowered[kCliLineMax + 1];
  if (CLI_StrLowerCopy(text, lowered) != 0) return 1;
  CliVector* words = CLI_SplitLine(lowered);
  if (words == nullptr) return 1;
  // The matcher expects a terminal's state, so a local one is filled with the instance, the mark
  // and the lowered line. No real terminal's state is touched.
  CliTermState state{};
  state.view = mode;
  state.match_mark = 1;
  std::memcpy(state.input_line, lowered, sizeof lowered);

  std::vector<const CmdElement*> elements;
  CliVector* copies = CLI_CopyCacheEntries(view_type->disable_cache);
  // The match takes the entries that fail out of this vector; the copies are freed together.
  CliVector* entries = copies == nullptr ? nullptr : CLI_VectorCopy(*copies);
  const auto count = static_cast<uint32_t>(words->used);
  uint32_t matched = 0;
  bool failed = entries == nullptr;
  for (uint32_t i = 0; !failed && i < count; ++i) {
    // Each call narrows the entries further, so the words must be matched in line order.
    uint32_t grade = CLI_MatchWord(*words, *entries, i, 0, kCliNone, 1, state, 0);
    // Only the last word has its prefix match raised to an exact one; earlier words keep the grade
    // they got.
    if (i + 1 == count && grade == kGradeKeywordPrefix) grade = kGradeKeywordExact;
    failed = grade <= kGradeAmbiguous;
    matched = i;
    // Matching ends at a free text word, and matched stays at its position.
    if (grade == kGradeText) break;
  }
  for (size_t i = 0; !failed && i < entries->used; ++i) {
    const auto* entry = static_cast<const CmdCandidate*>(entries->slots[i]);
    // Of the entries left over, only those count whose path has exactly as many elements as the
    // line has words. For a line of three words, a path of four is passed over, and so is a
    // tolerated match.
    if (entry == nullptr || entry->path->used != count || entry->tolerated != 0) continue;
    const auto* last = CLI_VectorSlot<const CmdElement>(*entry->path, matched);
    if (last != nullptr && !taken(elements, *last)) elements.push_back(last);
    // Switching off touches only the last matched element. Switching on also takes the path's
    // elements whose fewest is 1, so earlier elements that had been switched off are opened again
    // with it.
    if (on == 0) continue;
    CLI_VectorForEach<const CmdElement>(*entry->path, [&](const CmdElement* element) {
      if (element->fewest == 1 && !taken(elements, *element)) elements.push_back(element);
    });
  }
  // The collected elements stay valid after this, because the copied paths only pointed to them.
  CLI_VectorFree(entries);
  CLI_FreeCandidates(copies);
  CLI_FreeWordVec(words);
  if (elements.empty()) return 1;
  for (const CmdElement* element : elements) {
    if (!CLI_SwitchCmdElement(*mode, *element, on)) return 1;
  }
  return 0;
}

CliVector* CLI_CopyCacheEntries(const CmdCacheRing& ring) {
  const MutexLock lock(command_line().mutex);
  if (ring.entries == nullptr) return nullptr;
  CliVector* copies =
      CLI_VectorInit(static_cast<uint32_t>(std::max<size_t>(ring.entries->used, 1)));
  if (copies == nullptr) return nullptr;
  for (size_t slot = 0; slot < ring.entries->used; ++slot) {
    const auto* entry = static_cast<const CmdCandidate*>(ring.entries->slots[slot]);
    // Empty slots are left out, so a position in the copies is not a ring slot. With slots 0 and 2
    // filled, the copy at position 1 still carries slot number 2.
    if (entry == nullptr) continue;
    CmdCandidate* copy = copy_entry(*entry, entry->slot);
    if (copy != nullptr) copy->record = entry->record;
    // One failure gives up the whole set, so a caller never matches against part of a ring. The
    // entry that did not get into the vector is freed by itself, as freeing the copies would miss
    // it.
    if (copy == nullptr || CLI_VectorSet(*copies, copy) == kCliNoSlot) {
      free_entry(copy);
      CLI_FreeCandidates(copies);
      return nullptr;
    }
  }
  return copies;
}

void CLI_EmptyCmdCaches(CmdTemplet& view_type) {
  const MutexLock lock(command_line().mutex);
  // These two rings hold candidates with paths, while the bad ring below holds plain texts and
  // needs a different free. The vectors are cleared right after the frees, so no slot points to
  // freed memory.
  for (CmdCacheRing* ring : {&view_type.match_cache, &view_type.disable_cache}) {
    if (ring->entries == nullptr) continue;
    CLI_VectorForEach<CmdCandidate>(*ring->entries, free_entry);
    CLI_VectorClear(*ring->entries);
  }
  if (view_type.bad_cache.entries != nullptr) {
    CLI_VectorForEach<char>(*view_type.bad_cache.entries, [](char* text) { VOS_Free_X(text); });
    CLI_VectorClear(*view_type.bad_cache.entries);
  }
}

void CLI_ClearParserCache() {
  if (!cache_on()) return;
  const CliVector* table = command_line().view_types;
  if (table != nullptr) {
    const MutexLock lock(command_line().mutex);
    CLI_VectorForEach<CmdTemplet>(*table, [](CmdTemplet* view_type) {
      // This takes the mutex again inside the hold above, so the code relies on a mutex that its
      // holder may lock twice.
      CLI_EmptyCmdCaches(*view_type);
      CLI_VectorForEach<CmdElement>(*view_type->nodes, [](CmdElement* node) { node->counter = 0; });
    });
  }
  // The number of commands is not among the counters cleared here, so the displays go on showing
  // it.
  for (uint32_t* counter : {&g_stCliParseCounters.cache_hits, &g_stCliParseCounters.cache_misses,
                            &g_stCliParseCounters.parsed}) {
    std::atomic_ref(*counter).store(0, std::memory_order_relaxed);
  }
}

namespace {

// Seconds and milliseconds, the milliseconds always in three digits.
std::string take_time(uint32_t milliseconds) {
  // 12045 milliseconds become "12.045s". The largest value, "4294967.295s", fits easily.
  char text[32];
  std::snprintf(text, sizeof text, "%u.%03us", milliseconds / 1000, milliseconds % 1000);
  return text;
}

// One of the parse counters, which a session may count while a replay runs.
std::string count_of(uint32_t& counter) {
  return std::to_string(std::atomic_ref(counter).load(std::memory_order_relaxed));
}

// Reads each value separately, so the hits and misses shown during a replay need not belong to the
// same moment.
std::string cache_status() {
  return std::string(cache_on() ? "enabled" : "disabled") + ", " +
         count_of(g_stCliParseCounters.cache_hits) + " hits, " +
         count_of(g_stCliParseCounters.cache_misses) + " misses";
}

// The entries of one ring of every view type. The running number goes on with every slot of the
// ring, empty ones too, and is written for the entries only.
std::string ring_entries(CmdCacheRing CmdTemplet::*ring, uint32_t slots, uint32_t& number) {
  std::string text;
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return text;
  // The bad ring stores C strings and the other two store candidates, so this decides how the
  // untyped slot is read below.
  const bool paths = ring != &CmdTemplet::bad_cache;
  // The text is put together under the mutex and written by the caller after it is released, as
  // terminal output is not allowed inside.
  const MutexLock lock(command_line().mutex);
  CLI_VectorForEach<const CmdTemplet>(*table, [&](const CmdTemplet* view_type) {
    const CliVector* entries = (view_type->*ring).entries;
    // With 4 slots a ring and numbers starting at 1, slot 1 of the second view type is No.6, even
    // if all the slots before it are empty.
    for (uint32_t slot = 0; slot < slots; ++slot, ++number) {
      const void* entry = entries == nullptr ? nullptr : CLI_VectorSlot<const void>(*entries, slot);
      if (entry == nullptr) continue;
      text += "\r\n   No." + std::to_string(number) + ":";
      if (!paths) {
        text += static_cast<const char*>(entry);
        continue;
      }
      CLI_VectorForEach<const CmdElement>(*static_cast<const CmdCandidate*>(entry)->path,
                                          [&](const CmdElement* element) {
                                            text += ' ';
                                            text += element->descriptor->text;
                                          });
    }
  });
  return text;
}

}  // namespace

void CLI_ShowParseStatistics(uint32_t terminal) {
  for (const std::string& piece :
       {std::string("\r\n"),
        "Commands parser statistics in saved file : count :" +
            count_of(g_stCliParseCounters.commands) + ", time:" + take_time(CFM_GetRecoverTime()) +
            "\r\n",
        std::string("\r\n"), "Parser cache:" + cache_status() + "\r\n"}) {
    EXEC_OutStringToLog(terminal, piece);
  }
}

void CLI_ShowParserCache(uint32_t terminal) {
  for (const std::string& piece :
       {std::string("\r\n"), std::string("-Statistics for last configuration file parsed: \r\n"),
        "  --Number of Commands: " + count_of(g_stCliParseCounters.commands) +
            "\r\n  --Number of Commands Parsed: " + count_of(g_stCliParseCounters.parsed) +
            "\r\n  --Take time: " + take_time(CFM_GetRecoverTime()) + "\r\n",
        std::string("-Status of parser cache : \r\n"),
        "  --Parser cache: " + cache_status() + "\r\n",
        std::string("  --Commands inside parser cache:")}) {
    EXEC_OutStringToLog(terminal, piece);
  }
  // Handed on by reference from ring to ring, so the numbers run through all three lists and do
  // not start again under a title.
  uint32_t number = 1;
  const struct {
    const char* title;
    CmdCacheRing CmdTemplet::*ring;
    uint32_t slots;
  } rings[] = {{"\r\n MatchCmdCatch:", &CmdTemplet::match_cache, kMatchCacheSlots},
               {"\r\n DisableCmdCatch:", &CmdTemplet::disable_cache, kDisableCacheSlots},
               {"\r\n BadCmdCatch:", &CmdTemplet::bad_cache, kBadCacheSlots}};
  for (const auto& ring : rings) {
    EXEC_OutStringToLog(terminal, ring.title);
    const std::string entries = ring_entries(ring.ring, ring.slots, number);
    if (!entries.empty()) EXEC_OutStringToLog(terminal, entries);
  }
}

uint32_t CLI_BdnParserCache(std::string_view /*section*/, char*& text) {
  // Only the state that differs from the start value yields a line, so a configuration without it
  // leaves the caches on.
  return CLI_MakeConfigLines(cache_on() ? "" : "\r\n undo parser cache ", text);
}

}  // namespace yrn
