#include "files/watchlog/records.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/bytes.h"
#include "base/format.h"
#include "files/keys/online_key.h"
#include "files/log.h"
#include "files/watchlog/log_files.h"
#include "files/watchlog/settings.h"
#include "host/immortal.h"
#include "os/clock.h"
#include "os/error.h"
#include "tunnel/manager/register_info.h"

namespace yrn {
namespace {

constexpr int32_t kRepeatSeconds = 3;

struct LastRecord {
  std::mutex mutex;
  WatchOperation operation{};
  uint32_t time = 0;
  std::string path;
};

// Remembers a record that is none.
bool is_repeat(WatchOperation operation, std::string_view path) {
  static Immortal<LastRecord> last;
  const uint32_t now = FSM_GetTime();
  const std::scoped_lock lock(last->mutex);
  if (static_cast<int32_t>(now - last->time) < kRepeatSeconds && operation == last->operation &&
      path == last->path) {
    return true;
  }
  last->operation = operation;
  last->time = now;
  last->path = path;
  return false;
}

std::string escaped(std::string_view text) {
  std::string result;
  for (const char letter : text) {
    if (letter == '&') {
      result += "&amp;";
    } else if (letter == '<') {
      result += "&lt;";
    } else if (letter == '>') {
      result += "&gt;";
    } else if (static_cast<uint8_t>(letter) < ' ') {
      result += format_text("&#%d;", letter);
    } else {
      result += letter;
    }
  }
  return result;
}

bool continues_utf8(char letter) { return (static_cast<uint8_t>(letter) & 0xC0) == 0x80; }

// Never within an escape or a character.
void cut(std::string& text, size_t size) {
  if (text.size() <= size) return;
  const size_t escape = text.rfind('&', size);
  if (escape != std::string::npos && text.find(';', escape) >= size) size = escape;
  while (size > 0 && continues_utf8(text[size])) --size;
  text.resize(size);
}

struct RecordTexts {
  std::string file_name;
  std::string process_name;
  std::string device_id;
  std::string user_name;
};

// Each text may take an equal share of what the shorter ones have left.
void share_room(RecordTexts& texts, size_t room) {
  std::array all{&texts.file_name, &texts.process_name, &texts.device_id, &texts.user_name};
  std::ranges::sort(all, {}, [](const std::string* text) { return text->size(); });
  size_t waiting = all.size();
  for (std::string* text : all) {
    cut(*text, room / waiting--);
    room -= text->size();
  }
}

std::string format_record(WatchOperation operation, uint32_t size, const RecordTexts& texts,
                          const VOS_SYS_TIME_S& time) {
  return format_text(
      "<dict><key>operateType</key><value>%u</value> "
      "<key>fileName</key><value>%s</value><key>fileSize</key><value>%u</value> "
      "<key>processName</key><value>%s</value> "
      "<key>deviceID</key><value>%s</value><key>userName</key><value>%s</value> "
      "<key>operateTime</key> <value>%d-%02d-%02d %02d:%02d:%02d</value></dict>\n",
      static_cast<uint32_t>(operation), texts.file_name.c_str(), size, texts.process_name.c_str(),
      texts.device_id.c_str(), texts.user_name.c_str(), time.year, time.month, time.day, time.hour,
      time.minute, time.second);
}

}  // namespace

uint32_t WatchLog_Api_WriteLog(WatchOperation operation, const char* path, uint32_t size) {
  if (path == nullptr) {
    FSM_WARN("WatchLog_Api_WriteLog==>Invalid param.");
    return VOS_ERR;
  }
  if (!is_watch_log_on() || is_repeat(operation, path) || is_excluded_from_watch_log(path)) {
    return VOS_OK;
  }
  if (WatchLog_WritLog(WatchLog_GenerateLogContent(operation, path, size))) return VOS_OK;
  FSM_WARN("WatchLog_Api_WriteLog==>write log error.");
  return VOS_ERR;
}

std::string WatchLog_GenerateLogContent(WatchOperation operation, std::string_view path,
                                        uint32_t size) {
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  const TunnelRegisterInfo login = register_info();
  RecordTexts texts{escaped(path), escaped(watch_log_process_name()),
                    escaped(field_text(login.alt_device_id)), escaped(field_text(login.user_name))};
  VOS_SYS_TIME_S now;
  OSAL_TmGet(now);
  share_room(texts, kMaxWatchRecord - format_record(operation, size, {}, now).size());
  return format_record(operation, size, texts, now);
}

}  // namespace yrn
