#include "files/watchlog/upload.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/format.h"
#include "base/scope_exit.h"
#include "files/calls.h"
#include "files/gateway_request.h"
#include "files/log.h"
#include "files/watchlog/log_files.h"
#include "http/client/masking.h"
#include "os/environment.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/register_info.h"

namespace yrn {
namespace {

constexpr std::string_view kAccepted = R"({"vgInfo":{"dc":null,"errorCode":"0"}})";

// The content of whole files, and which they are.
struct Batch {
  std::string records;
  std::vector<std::string> files;
};

// The gateway also takes a batch that is not compressed.
std::string compressed(const std::string& records) {
  std::string body(std::max<size_t>(kWatchLogLimit, records.size()), '\0');
  uLongf length = body.size();
  const ByteView source = bytes_of(records);
  if (compress(reinterpret_cast<Bytef*>(body.data()), &length, source.data(), source.size()) !=
      Z_OK) {
    return records;
  }
  body.resize(length);
  return body;
}

std::string upload_url() {
  const std::string gateway(field_text(register_info().server_url));
  const SessionId session = tunnel().session;
  return format_text("https://%s/mdm/%d/%d/Mdm/sdkwatchlog.html", gateway.c_str(),
                     static_cast<int32_t>(session.low), static_cast<int32_t>(session.high));
}

bool WatchLog_PostLog(const std::string& records, const std::string& url) {
  const std::string body = compressed(records);
  FsmConnBuf reply;
  const uint32_t result = ask_gateway(
      {.method = "POST", .url = url, .content_type = "text/plain", .body = body}, reply);
  if (!reply.had_handle) {
    DIAG_ERR("WatchLog conn HTTP post. Failed to create handle : %u!", result);
  } else if (result != 0) {
    FSM_WARN("WatchLog conn HTTP post error: %u", result);
  } else if (reply.body != kAccepted) {
    FSM_WARN("WatchLog conn HTTP post, Get error answer:%s", reply.body.c_str());
  }
  return reply.body == kAccepted;
}

// A file that stays, under either name, is sent again with the next upload.
void delete_files(const std::vector<std::string>& files) {
  for (const std::string& name : files) {
    const std::string doomed = name + ".del";
    if (yrn_rename(name.c_str(), doomed.c_str()) == 0) yrn_remove(doomed.c_str());
  }
}

bool WatchLog_UploadContent(const Batch& batch) {
  if (batch.records.empty()) {
    FSM_WARN("WatchLog_UploadContent==>Invalid param.");
    return false;
  }
  const std::string url = upload_url();
  DIAG_ERR("=====post url:%s===========", masked_url(url).c_str());
  const bool accepted = WatchLog_PostLog(batch.records, url);
  if (accepted || store_log_file(batch.records)) delete_files(batch.files);
  return accepted;
}

// Empty unless the whole file could be read.
std::string read_log_file(const std::string& name) {
  FsmFileHandle* file = yrn_fopen(name.c_str(), "rbn");
  if (file == nullptr) {
    FSM_WARN("WatchLog_Upload==>oepn file error: %s.", name.c_str());
    return {};
  }
  const ScopeExit close([file] { yrn_fclose(file); });
  uint32_t size = 0;
  if (yrn_fgetsize(file, &size) == kFsmOk && size > 0) {
    std::string records(size, '\0');
    if (yrn_fread(records.data(), 1, size, file) == size) return records;
  }
  FSM_WARN("WatchLog_Upload==>read file error :%s.", name.c_str());
  return {};
}

// A file that reaches the limit by itself makes a batch of its own.
bool send_batches() {
  Batch batch;
  for (std::string& name : finished_log_files()) {
    if (VOS_IsExiting()) return false;
    const std::string records = read_log_file(name);
    if (records.empty()) continue;
    if (!batch.files.empty() && batch.records.size() + records.size() >= kWatchLogLimit) {
      if (!WatchLog_UploadContent(std::exchange(batch, {}))) return false;
    }
    batch.records += records;
    batch.files.push_back(std::move(name));
  }
  return WatchLog_UploadContent(batch);
}

}  // namespace

bool WatchLog_Upload() try {
  if (send_batches()) return true;
  FSM_WARN("WatchLog_Upload==>WatchLog_UploadContent error.");
  return false;
} catch (const std::bad_alloc&) {
  FSM_WARN("WatchLog_Upload==>malloc error.");
  return false;
}

}  // namespace yrn
