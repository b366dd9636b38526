/*
 * Makes and removes a scratch directory, and reads and writes files whole.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/descriptor.h"

namespace yrn::test {

TempDir::TempDir() : path_(std::filesystem::temp_directory_path() / "yrn-XXXXXX") {
  // mkdtemp replaces the six X in path_ itself.
  require(mkdtemp(path_.data()) != nullptr, "mkdtemp");
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ostringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary);
  // Flushing before the test brings out a write error that buffering would hide.
  require(static_cast<bool>(file << content << std::flush), "write " + path.string());
}

}  // namespace yrn::test
