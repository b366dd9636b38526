#include "traffic/capture_file.h"

#include "base/format.h"
#include "log/log.h"
#include "os/dated_name.h"
#include "os/error.h"
#include "os/files.h"
#include "os/kernel/product.h"

namespace yrn {
namespace {

// In the host's byte order, which readers tell from the magic number.
struct FileHeader {
  uint32_t magic = 0xA1B2C3D4;
  uint16_t major_version = 2;
  uint16_t minor_version = 4;
  int32_t zone_correction = 0;
  uint32_t time_accuracy = 0;
  uint32_t snapshot_length = 65535;
  uint32_t link_type = 1;  // Ethernet
};

constexpr size_t kRecordHeaderSize = 16;
constexpr size_t kEthernetHeaderSize = 14;
constexpr std::string_view kDestinationMac = "8849da";
constexpr std::string_view kSourceMac = "000016";
constexpr uint16_t kEtherTypeIp = 0x0800;

std::string new_file_path(std::string_view directory) {
  return unused_dated_name([directory](VOS_DATE_S date, VOS_TIME_S time) {
    return std::string(directory) + (directory.ends_with('/') ? "" : "/") +
           format_text("yrn_%4u-%u-%u__%u_%u_%u.cap", date.year, date.month, date.day, time.hour,
                       time.minute, time.second);
  });
}

// Empty on failure.
FileHandle begin_file(const std::string& path) {
  const FileHeader header;
  FileHandle file;
  if (VOS_CreateFile(path.c_str(), FileReaders::kOwnerOnly) != VOS_OK) {
    DIAG_ERR("Failed to create cap file. ");
  } else if (VOS_OpenFile(path.c_str(), file) != VOS_OK) {
    DIAG_DEBUG("Failed to open cap file. ");
  } else if (VOS_WriteFile(file, bytes_at(&header, sizeof header)) != VOS_OK) {
    DIAG_ERR("Failed to write cap file.");
    file.reset();
  }
  return file;
}

bool Diagnose_API_WriteOnePktToFile(FileHandle& file, const PoolBlock& record, size_t index) {
  if (VOS_WriteFile(file, record.bytes()) == VOS_OK) return true;
  DIAG_ERR("Failed to write certain packet to file, the positon of this packet in queue is %zu.",
           index);
  return false;
}

}  // namespace

PoolBlock make_capture_record(size_t packet_length) {
  const size_t frame_length = kEthernetHeaderSize + packet_length;
  PoolBlock record(kMemDiagnose, kRecordHeaderSize + frame_length);
  if (!record) return record;
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_GetTimeOfDay(seconds, microseconds);

  ByteWriter out(record.bytes());
  out.le32(seconds);
  out.le32(microseconds);
  out.le32(frame_length);  // as captured
  out.le32(frame_length);  // as on the wire
  out.text(kDestinationMac);
  out.text(kSourceMac);
  out.be16(kEtherTypeIp);
  return record;
}

bool write_capture_file(std::string_view directory, std::span<const PoolBlock> records) {
  if (directory.empty()) {
    DIAG_ERR("The cap file path is NULL.");
    return false;
  }
  if (directory.size() > kMaxDiagnosePath) {
    DIAG_ERR("The length of cap file path is larger than MAX_PATH_LEN.");
    return false;
  }
  FileHandle file = begin_file(new_file_path(directory));
  if (!file) return false;

  bool complete = true;
  for (size_t index = 0; index < records.size(); ++index) {
    complete &= Diagnose_API_WriteOnePktToFile(file, records[index], index);
  }
  DIAG_NOTICE("Write cap file over.");
  return VOS_CloseFile(file) == VOS_OK && complete;
}

}  // namespace yrn
