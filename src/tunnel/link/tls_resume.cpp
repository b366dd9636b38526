// Makes a broken TLS connection anew, for as long as it takes, one step in each poll pass.

#include "log/log.h"
#include "net/tcp/output.h"
#include "tunnel/link/proxy/dispatch.h"
#include "tunnel/link/tls_channel.h"

namespace yrn {
namespace {

// A gateway that accepts and then hangs up is not called more often than this.
constexpr std::chrono::milliseconds kAttemptInterval{100};
constexpr std::chrono::seconds kLongestResumePatience{64};

void check_resume_answer(CswmConn& conn) {
  if (conn.answer_deadline == kNoDeadline || MonotonicClock::now() < conn.answer_deadline) return;
  conn.answer_deadline = kNoDeadline;
  conn.resume_patience *= 2;
  if (conn.resume_patience > kLongestResumePatience) conn.resume_patience = kFirstResumePatience;
  conn.mark_broken();
  CSWM_ERR("TunnelResumeReq Resend!");
}

void abandon_session(CswmConn& conn) {
  conn.change_flags(kConnUsable | kConnBroken | kConnHandshaking, kConnReconnect);
  CSWM_FreeResource(conn);
  link_owner().set_local_ip(0);
  forget_local_port();
  link_owner().tls_connection_lost();
}

ProxiedConnection connect_with_proxy(HostEndpoint gateway, const ProxySettings& proxy,
                                     const GiveUp& give_up) {
  ProxiedConnection connection;
  connection.error = CSWM_ConnectWithProxy(connection.socket, gateway, proxy, give_up);
  return connection;
}

Progress finish_proxy_exchange(CswmConn& conn) {
  if (!conn.proxy_exchange->done()) return Progress::kPending;
  ProxiedConnection connection = conn.proxy_exchange->finish();
  conn.proxy_exchange.reset();
  if (connection.error != 0) {
    CSWM_ERR("Connect with Proxy was Failed!");
    return Progress::kFailed;
  }
  conn.sslCtx.sock = std::move(connection.socket);
  conn.sslCtx.acknowledges_at_once = true;
  CSWM_NOTICE("Connect with Proxy was done when SSL resume!");
  return Progress::kDone;
}

Progress reconnect(CswmConn& conn) {
  HostSocket& socket = conn.sslCtx.sock;
  if (conn.proxy_exchange) return finish_proxy_exchange(conn);
  if (!socket) {
    if (MonotonicClock::now() < conn.next_attempt) return Progress::kPending;
    conn.next_attempt = MonotonicClock::now() + kAttemptInterval;

    ProxySettings proxy = link_owner().proxy_settings();
    TCP_SetRelayHoldsSmallSegments(proxy.type != ProxyType::kNone);
    if (proxy.type != ProxyType::kNone) {
      conn.proxy_exchange = ProxyExchange::start(
          [gateway = conn.remote(), proxy = std::move(proxy)](const GiveUp& give_up) {
            return connect_with_proxy(gateway, proxy, give_up);
          },
          until_ending(conn));
      if (conn.proxy_exchange) return Progress::kPending;
      CSWM_ERR("Connect with Proxy was Failed!");
      return Progress::kFailed;
    }
  }
  return CSWM_TcpNonBlockReconnect(conn.remote(), socket, conn.connect_deadline);
}

Progress CSWM_TLSReHandShake(CswmSslCtx& tls) {
  if (!tls.ssl && !CSWM_CreatSSLCTXandSession(tls)) return Progress::kFailed;
  mark_stage(LinkStage::kBeforeRehandshake);
  const HandshakeStep step = step_handshake(tls);
  mark_stage(LinkStage::kAfterRehandshake);

  if (step.progress == Progress::kDone) {
    CSWM_NOTICE("ReHandShake to YRN was done.");
    return Progress::kDone;
  }
  if (step.progress == Progress::kPending) {
    if (MonotonicClock::now() < tls.handshake_deadline) return Progress::kPending;
    CSWM_ERR("TLS connect timeout when reconnecting!");
  }
  CSWM_ERR("TLS ReHandShake was failed! connect result is %d, error code is %d, errno is %d",
           step.result, step.error, tls.socket_error);
  return Progress::kFailed;
}

// What was queued during the outage is stale, and the resume request must come first.
Progress request_resume(CswmConn& conn) {
  tell_local_ip(conn.sslCtx, "ReHandShake");
  discard_output(conn);
  if (!link_owner().send_resume_request()) {
    conn.change_flags(kConnHandshaking, kConnBroken);
    return Progress::kFailed;
  }
  conn.answer_deadline = MonotonicClock::now() + conn.resume_patience;
  conn.change_flags(kConnHandshaking, kConnUsable);
  return Progress::kDone;
}

Progress advance_resume(CswmConn& conn) {
  if (conn.has_any(kConnBroken)) abandon_session(conn);
  if (conn.is_ending()) return Progress::kPending;  // the application's answer to the report

  if (conn.has_any(kConnReconnect)) {
    if (const Progress progress = reconnect(conn); progress != Progress::kDone) return progress;
    conn.change_flags(kConnReconnect, kConnHandshaking);
  }
  const Progress progress = CSWM_TLSReHandShake(conn.sslCtx);
  if (progress == Progress::kFailed) {
    CSWM_ERR("Connect to yrn with SSLV3 or TLSV1 was failed!");
    CSWM_FreeResource(conn);
    conn.change_flags(kConnHandshaking, kConnReconnect);
  }
  return progress == Progress::kDone && !conn.is_ending() ? request_resume(conn) : progress;
}

}  // namespace

void watch_tls_resume(const CswmConn& conn, PollWait& wait) {
  const CswmSslCtx& tls = conn.sslCtx;
  if (conn.has_any(kConnUsable)) {
    wait.at_most_until(conn.answer_deadline);
  } else if (conn.proxy_exchange) {
    if (conn.proxy_exchange->done()) wait.not_at_all();
  } else if (!tls.sock) {
    wait.at_most_until(conn.next_attempt);
  } else if (!tls.ssl) {
    wait.for_room(conn.socket());
    wait.at_most_until(conn.connect_deadline);
  } else {
    wait.for_input(conn.socket());
    if (tls.has_output() || SSL_want_write(tls.ssl.get())) wait.for_room(conn.socket());
    wait.at_most_until(tls.handshake_deadline);
  }
}

void CSWM_SSLResume(CswmConn& conn) {
  if (!conn.has_any(kConnBroken | kConnReconnect | kConnHandshaking)) {
    check_resume_answer(conn);
    return;
  }
  mark_stage(LinkStage::kBeforeTlsResume);
  if (advance_resume(conn) == Progress::kFailed) {
    conn.next_attempt = MonotonicClock::now() + kResumePause;
  }
  mark_stage(LinkStage::kAfterTlsResume);
}

}  // namespace yrn
