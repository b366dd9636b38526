// The test gateway's TLS stream: what one side writes, the other reads whole and in order, however
// the reader, the writer and the sender of each side share the work of TLS.

#include "support/gateway/record_stream.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <future>
#include <thread>

#include "support/certificates.h"
#include "support/network.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr size_t kRecords = 300;

TlsContext client_context() {
  TlsContext context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
  return context;
}

// From one byte to a whole record, so that both small writes and full ones pass.
Bytes numbered_record(size_t number) {
  return pattern(1 + number * 7919 % RecordStream::kLargestRecord, number);
}

bool await_socket(const RecordStream& stream, short events) {
  pollfd watched{stream.descriptor(), events, 0};
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
  return poll(&watched, 1, static_cast<int>(limit.count())) == 1;
}

// Reads records until `wanted` have come or the stream has ended, sending what it has to meanwhile.
std::vector<Bytes> read_records(RecordStream& stream, size_t wanted) {
  std::vector<Bytes> records;
  while (stream.receive()) {
    for (View record = stream.read(); !record.empty(); record = stream.read()) {
      records.emplace_back(record.begin(), record.end());
    }
    stream.flush();
    if (records.size() >= wanted || stream.ended()) break;
    if (!await_socket(stream, POLLIN | (stream.backlog() > 0 ? POLLOUT : 0))) break;
  }
  return records;
}

TEST(RecordStream, DeliversEveryRecordInOrderBothWaysAndThenTheCleanClose) {
  isolate_network();
  const Fd listener = listen_tcp(0, kLoopback);
  RecordStream client(connect_tcp(kLoopback, local_port(listener)), client_context(),
                      RecordStream::Role::kClient);
  RecordStream server(accept_tcp(listener), server_tls_context(issue_by_test_ca("gateway")),
                      RecordStream::Role::kServer);
  ASSERT_TRUE(eventually([&] {
    for (RecordStream* stream : {&client, &server}) {
      stream->receive();
      stream->read();
      stream->flush();
    }
    return client.established() && server.established();
  }));

  for (size_t i = 0; i < kRecords; ++i) client.write(numbered_record(kRecords + i));
  auto uploaded = std::async(std::launch::async, [&] { return read_records(server, kRecords); });
  ASSERT_TRUE(eventually([&] { return client.flush(), client.backlog() == 0; }));
  const std::vector<Bytes> up = uploaded.get();

  // The close comes at once, while the sender still enciphers what was written before it.
  std::atomic<bool> stop = false;
  std::thread sender([&] {
    while (server.await_output(stop)) server.flush();
  });
  for (size_t i = 0; i < kRecords; ++i) server.write(numbered_record(i));
  server.close_cleanly();
  const std::vector<Bytes> downloaded = read_records(client, SIZE_MAX);
  stop = true;
  server.wake();
  sender.join();

  ASSERT_EQ(up.size(), kRecords);
  ASSERT_EQ(downloaded.size(), kRecords) << "the close overtook records, or they were lost";
  for (size_t i = 0; i < kRecords; ++i) {
    EXPECT_EQ(downloaded[i], numbered_record(i)) << "record " << i << " down";
    EXPECT_EQ(up[i], numbered_record(kRecords + i)) << "record " << i << " up";
  }
  EXPECT_TRUE(client.ended());
}

}  // namespace
}  // namespace yrn::test
