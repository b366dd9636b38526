// The command-tree walk: given the elements matched for the words typed so far, which elements
// may come next. Matching, help, completion and the command switches all ask it. It runs in the
// task that matches a line and only reads the trees.

#pragma once

#include <cstdint>

#include "console/cli/elements.h"
#include "console/cli/vector.h"
#include "console/terminal/cli_states.h"

namespace yrn {

inline constexpr char kCmdEndWord[] = "<cr>";

// Appends to `out` the elements that may follow `path` (elements matched in order) in the view
// type, then in "cli_8f"; where a command may end, an end element "<cr>" whose OID field is the
// command record's index. The end elements are the caller's: free them with CLI_FreeEndElement.
// A path that two commands at the root complete at once ends the walk. 0, or 1 when memory ran
// short and `out` holds only part of the answer.
uint32_t CLI_CollectNextElements(const CliVector& path, uint32_t view_type, CliVector& out);

enum CmdCollectMode : uint32_t {
  kCollectAll = 0,
  kCollectElements = 1,
  kCollectBranches = 2,
};
// Appends the nodes reachable from `start` through alternatives and next links, in tree order,
// following no next link past the branch of index `stop`.
void CLI_CollectTreeNodes(CliVector& out, uint32_t start, uint32_t view_type, uint32_t stop,
                          uint32_t mode);

// Writes every word sequence that the view type's tree accepts to the terminal as display output,
// numbered from 1, marking those that no single command accepts, and their sum.
void CLI_ShowAllCmds(uint32_t view_type, const CliTermState& state);

bool CLI_IsEndElement(const CmdElement& element);
void CLI_FreeEndElement(CmdElement* element);

// 1 when no element of the vector has the element's node index and view type.
uint32_t CLI_IsElementAbsent(const CliVector& elements, const CmdElement& element);
// 15 when the tree node and the path element have the same text, OID and node index, else 0.
uint32_t CLI_CompareNode(const CmdElement& node, const CmdElement& element);

}  // namespace yrn
