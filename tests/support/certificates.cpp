#include "support/certificates.h"

#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

Credential issue(const std::string& name, const std::string& alternative_names,
                 const std::string& issuer_options) {
  const TempDir dir;
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2"
      " -addext basicConstraints=CA:FALSE -subj '/CN=" +
      name + "' -out " + dir / "certificate" + " -keyout " + dir / "key" + issuer_options;
  if (!alternative_names.empty()) command += " -addext subjectAltName=" + alternative_names;
  must_run(command);
  return {read_file(dir / "certificate"), read_file(dir / "key")};
}

}  // namespace

std::string test_ca_file() { return TEST_CA_FILE; }
std::string test_ca_key_file() { return TEST_CA_KEY_FILE; }

Credential issue_by_test_ca(const std::string& name, const std::string& alternative_names) {
  return issue(name, alternative_names,
               " -CA '" + test_ca_file() + "' -CAkey '" + test_ca_key_file() + "'");
}

Credential issue_self_signed(const std::string& name, const std::string& alternative_names) {
  return issue(name, alternative_names, "");
}

}  // namespace yrn::test
