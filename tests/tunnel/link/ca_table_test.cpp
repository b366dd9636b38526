#include "tunnel/link/ca_table.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <yrn/environment.h>

#include "os/kernel/sdk_state.h"
#include "support/certificates.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tunnel/link/tls_settings.h"
#include "tunnel/manager/certificate_calls.h"
#include "tunnel/manager/context.h"

namespace yrn {
namespace {

using namespace test;

class CaTable : public testing::Test {
 protected:
  CaTable() { sdk_state().environment = EnvironmentState::kReady; }

  // The same certificate under a text of its own.
  std::string padded(size_t size) const { return pem + std::string(size - pem.size(), '\n'); }
  static uint32_t load(const std::string& text) { return YRN_API_LoadCACertFile(text.c_str(), ""); }

  const std::string pem = read_file(test_ca_file());
};

TEST_F(CaTable, HoldsSixteenDistinctTexts) {
  EXPECT_EQ(load(pem), 0U);
  EXPECT_EQ(load(pem), 0U);
  for (size_t i = 0; i < 15; ++i) ASSERT_EQ(load(padded(3071 - i)), 0U);
  EXPECT_EQ(load(padded(3000)), 1U);

  EXPECT_EQ(YRN_API_DeleteCACertFile(pem.c_str(), 0), 1U);
  EXPECT_EQ(YRN_API_DeleteCACertFile(pem.c_str(), 1), 0U);
  EXPECT_EQ(YRN_API_DeleteCACertFile(pem.c_str(), 1), 1U);
  EXPECT_EQ(load(padded(3000)), 0U);
}

TEST_F(CaTable, RefusesWhatWouldSpoilEveryHandshake) {
  for (const std::string& text : {std::string{}, pem.substr(0, 500), padded(3072)}) {
    EXPECT_EQ(load(text), 1U);
  }
  EXPECT_EQ(ca_table_size(), 0U);
  EXPECT_EQ(ERR_peek_error(), 0U);
}

TEST_F(CaTable, AFileInDerBecomesTheSameTextAsItsPem) {
  const TempDir dir;
  must_run("openssl x509 -outform der -in " + test_ca_file() + " -out " + dir / "ca.der");
  EXPECT_EQ(YRN_API_LoadCACertFromPath((dir / "ca.der").c_str()), 0U);
  EXPECT_EQ(YRN_API_LoadCACertFromPath(test_ca_file().c_str()), 0U);
  EXPECT_EQ(YRN_API_LoadCACertFromPath((dir / "missing").c_str()), 1U);
  EXPECT_EQ(ca_table_size(), 1U);
}

TEST_F(CaTable, NothingChangesUnderATunnel) {
  load(pem);
  tunnel().status = TunnelStatus::kConnecting;
  EXPECT_EQ(load(padded(3000)), 1U);
  EXPECT_EQ(YRN_API_DeleteCACertFile(pem.c_str(), 1), 1U);
  EXPECT_EQ(YRN_API_UndoCAChecking(), 1U);
  EXPECT_EQ(YRN_API_DoCAChecking(), 0U);
  EXPECT_TRUE(must_verify_gateway());

  tunnel().status = TunnelStatus::kOffline;
  EXPECT_EQ(YRN_API_UndoCAChecking(), 0U);
  EXPECT_FALSE(must_verify_gateway());
}

}  // namespace
}  // namespace yrn
