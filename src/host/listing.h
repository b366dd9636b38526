// Reading the entries of a Linux directory. A call that fails leaves the reason in errno.

#pragma once

#include <dirent.h>

#include <optional>
#include <string_view>

#include "host/owned.h"

namespace yrn::host {

using Listing = Owned<DIR, closedir>;

struct ListedEntry {
  std::string_view name;  // valid until the listing's next entry
  bool is_directory;      // a link is none, wherever it points
};

// Empty on failure.
Listing open_listing(const char* path);
// Gives "." and ".." too. Nothing on failure, and with errno 0 after the last entry.
std::optional<ListedEntry> next_entry(const Listing& listing);
bool close_listing(Listing listing);

}  // namespace yrn::host
