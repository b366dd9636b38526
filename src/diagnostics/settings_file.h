// The optional settings file beside the program; <yrn/diagnostics.h> describes it. The DIAG task
// reads it once, at start-up.

#pragma once

#include <string>
#include <string_view>

namespace yrn {

// A file that is missing or cannot be read changes nothing. The file is opened for reading only.
void Diagnose_ReadCfgFile();
// The same for a file anywhere.
void read_settings_file(const std::string& path);

// Applies the settings in a file's text, creating the directories that they name. A wrong value is
// ignored, with the keys of its group that depend on it.
void apply_settings(std::string_view text);

}  // namespace yrn
