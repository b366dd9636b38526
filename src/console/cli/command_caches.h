// The rings that each view type keeps beside its command tree: the command paths matched again and
// again while a saved configuration is replayed, those recently switched on or off in its view
// instances, and the texts that a switch-off could not find. Each ring is a fixed number of slots
// filled in turn, the oldest entry giving way. They answer repeated lines and switching requests
// without a walk of the tree and are emptied whenever a command is installed in the view type.
// The parse statistics of the replay are shown beside them.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/candidates.h"
#include "console/cli/views.h"

namespace yrn {

// The caches' switch, on at start. Switching them off empties nothing.
void CLI_SetParserCache(uint32_t on);
uint32_t CLI_GetParserCache();

// A copy of the candidate (its path without a "<cr>" at the end, its command record) into the next
// slot of the match ring; the use counter of the path's last element starts again at 0. Nothing
// is kept when memory is short.
void CLI_CacheMatchedCmd(CmdTemplet& view_type, const CmdCandidate& candidate);

// A copy of the candidate (its path without a "<cr>" at the end) into the next slot of the
// switching ring. When that slot held an entry, every other entry with the same element texts
// goes with it. Nothing is kept when memory is short.
void CLI_CacheDisabledCmd(CmdTemplet& view_type, const CmdCandidate& candidate);
// A copy of the text, unless an equal one (without regard to case) is already there.
void CLI_CacheBadCmd(CmdTemplet& view_type, std::string_view text);
// With the caches on: removes the first stored text equal to it, without regard to case.
void CLI_UncacheBadCmd(CmdTemplet& view_type, std::string_view text);
// 0 when the text is among those known as bad in the view type of the named instance, 1
// otherwise or for an unknown instance or a text of more than 256 characters.
uint32_t CLI_IsBadCmd(std::string_view mode_name, std::string_view text);
// Switches a command off (0) or on (1) in the named instance by the switching ring alone. 0
// when at least one element was switched, 1 when the ring could not answer.
uint32_t CLI_SetCmdStateByCache(std::string_view mode_name, std::string_view text, uint32_t on);

// Copies of the entries of a match or switching ring, each with a path of its own and the command
// record, taken in one hold of the command line's mutex. A match runs on the copies outside it:
// the parameter checks may take the global section, inside which interface views are made. Null
// when memory is short; CLI_FreeCandidates frees them.
[[nodiscard]] CliVector* CLI_CopyCacheEntries(const CmdCacheRing& ring);

// Frees every entry of the view type's three rings; the next slots stay.
void CLI_EmptyCmdCaches(CmdTemplet& view_type);
// With the caches on: empties the rings of every view type, sets every use counter to 0 and
// clears the hits, the misses and the number of commands parsed.
void CLI_ClearParserCache();

// The displays of the parse statistics and of the cached paths and texts, on the terminal.
void CLI_ShowParseStatistics(uint32_t terminal);
void CLI_ShowParserCache(uint32_t terminal);
// "\r\n undo parser cache " while the caches are off, no text while they are on. 0, or 1 when
// memory is short.
uint32_t CLI_BdnParserCache(std::string_view section, char*& text);

// Sets or clears the element's bit in the command map that holds it: the instance's own, or for
// an element of "cli_8f" that of the "cli_8f" instance of the same name. Elements beyond the map
// change nothing. False when the "cli_8f" instance could not be had.
bool CLI_SwitchCmdElement(CmdMode& mode, const CmdElement& element, uint32_t on);

}  // namespace yrn
