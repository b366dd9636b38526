// Moves records over a usable TLS connection: one packet or message in each.

#include "log/log.h"
#include "packet/queues.h"
#include "traffic/counters.h"
#include "tunnel/link/tls_channel.h"

namespace yrn {
namespace {

// A burst's records are handed on a few at a time, and between them what the stack has queued
// meanwhile leaves: the acknowledgements of a burst's first packets need not wait for its last.
constexpr size_t kRecordsBetweenOutputs = 16;

// While the socket takes each batch whole, a pass goes on with the next: a wait for the sockets
// costs about as much as a few records, and the input waits for the end of the pass.
constexpr int kBatchesPerPass = 4;

bool is_retry(int error) {
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ||
         error == SSL_ERROR_WANT_X509_LOOKUP;
}

void note_broken_handshake(const CswmConn& conn, const char* direction) {
  if (!conn.sslCtx.handshake_started) return;
  cswm().handshake_failed = true;
  CSWM_ERR("%s remote error when handshake start!", direction);
}

void fail_read(CswmConn& conn, int result, int error) {
  conn.mark_broken();
  if (conn.is_ending()) return;  // the gateway has only hung up first

  ++g_counters.tls_read_errors;
  note_broken_handshake(conn, "Read");
  if (conn.sslCtx.certificate_refused && link_owner().is_register_pending()) {
    CSWM_ERR("Verify client cert error!");
    link_owner().client_certificate_refused();
  }
  CSWM_WARN("Receive remote data error , ready to resume! err:%d, iRetValue:%d, iErrorCode=%d",
            conn.sslCtx.socket_error, result, error);
}

// The next whole record; empty when none has arrived, or the connection has failed or was closed.
MutableBytes CSWM_ReadRemote(CswmConn& conn, MutableBytes buffer) {
  clear_tls_errors();
  const int result = SSL_read(conn.sslCtx.ssl.get(), buffer.data(), buffer.size());
  if (result > 0) return buffer.first(result);
  if (const int error = CSWM_SSL_GetError(conn.sslCtx, result); !is_retry(error)) {
    fail_read(conn, result, error);
  }
  return {};
}

// Gives whether records may remain after `most`.
bool deliver_records(CswmConn& conn, size_t most = SIZE_MAX) {
  const PacketBurst burst;
  for (size_t count = 0; conn.has_any(kConnUsable) && conn.sslCtx.has_input(); ++count) {
    if (count == most) return true;
    const MutableBytes record = CSWM_ReadRemote(conn, cswm().recvBuf);
    if (record.empty()) break;
    g_counters.tls_bytes_read += record.size();
    // The next tunnel may be up already, and must not hear the last one's gateway.
    if (!conn.has_any(kConnDelete)) link_owner().record_received(record);
  }
  return false;
}

void fail_write(CswmConn& conn, int result, int error, size_t length) {
  if (!conn.is_ending()) {
    ++g_counters.tls_write_errors;
    note_broken_handshake(conn, "Write");
    CSWM_ERR(
        "Send remote data error , ready to resume ! err:%d, iRetValue:%d, iErrorCode:%d, len:%zu",
        conn.sslCtx.socket_error, result, error, length);
  }
  // The gateway's last words, an alert or a close request, may say why.
  conn.sslCtx.receive();
  deliver_records(conn);
  conn.mark_broken();
}

// Makes a record of the front of `data`, and gives its size: 0 to try again, or on a failure.
size_t CSWM_WriteRemote(CswmConn& conn, ByteView data) {
  clear_tls_errors();
  const int result = SSL_write(conn.sslCtx.ssl.get(), data.data(), data.size());
  if (result > 0) return result;
  if (const int error = CSWM_SSL_GetError(conn.sslCtx, result); !is_retry(error)) {
    fail_write(conn, result, error, data.size());
  }
  return 0;
}

void encipher_batch(CswmConn& conn) {
  SpentOutput spent;
  while (conn.sslCtx.can_take_record()) {
    OutputIOBuf* const buffer = next_output(conn);
    if (buffer == nullptr) return;
    if (buffer->sent < buffer->length) {
      const size_t count = CSWM_WriteRemote(conn, buffer->data().subspan(buffer->sent));
      if (count == 0) return;
      buffer->sent += count;
      g_counters.tls_bytes_written += count;
    }
    if (buffer->sent == buffer->length) spent.add(std::move(conn.writing));
  }
}

void send_batch(CswmConn& conn) {
  if (conn.has_any(kConnUsable) && !conn.sslCtx.flush()) {
    fail_write(conn, -1, SSL_ERROR_SYSCALL, BIO_ctrl_pending(conn.sslCtx.network.get()));
  }
}

// Up to `batches` batches, each begun only once the socket has taken the last one whole.
void send_queued(CswmConn& conn, int batches = 1) {
  for (int batch = 0; batch < batches && conn.has_any(kConnUsable) && !conn.sslCtx.has_output() &&
                      (batch == 0 || has_queued_output(conn));
       ++batch) {
    encipher_batch(conn);
    send_batch(conn);
  }
}

}  // namespace

void watch_tls(const CswmConn& conn, PollWait& wait) {
  const CswmSslCtx& tls = conn.sslCtx;
  if (tls.has_input_room()) wait.for_input(conn.socket());
  if (tls.has_input()) wait.not_at_all();
  if (tls.has_output()) {
    wait.for_room(conn.socket());
  } else if (tls.can_take_record() && has_queued_output(conn)) {
    wait.not_at_all();
  }
}

// A batch is begun only when the last one has left, so a control message never waits behind more.
void CSWM_SSLServe(CswmConn& conn, SocketEvents events) {
  if (events.readable) conn.sslCtx.receive();
  while (deliver_records(conn, kRecordsBetweenOutputs)) send_queued(conn);

  if (events.writable) send_batch(conn);
  send_queued(conn, kBatchesPerPass);
}

}  // namespace yrn
