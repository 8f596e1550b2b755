/*
 * Builds an uncompressed zip archive in memory. Each entry's local header, name and contents go
 * into one buffer, and its central directory entry, which points back at that header's offset,
 * goes into a second. An end record giving the entry count and the directory's size and offset
 * follows both.
 */
#include "support/zip_writer.h"

#include <cstdint>

#include "support/le_writer.h"

namespace t4::test {

namespace {

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // This is the bitwise reflected CRC-32. 0u - (crc & 1u) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is XORed in only then, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

constexpr uint32_t VERSION_NEEDED = 20;              // 2.0: folders
constexpr uint32_t MADE_BY = (10u << 8) | 20u;       // Windows NTFS, 2.0
constexpr uint32_t DOS_TIME = 0, DOS_DATE = 0x5A21;  // 2025-01-01 00:00
constexpr uint32_t FOLDER_ATTRIBUTE = 0x10;

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  LeWriter body;
  LeWriter directory;
  for (const ZipEntry& e : entries) {
    const uint32_t crc = Crc32(e.contents);
    const auto size = static_cast<uint32_t>(e.contents.size());
    // Read before this entry's header is written, so it is the offset where that header starts.
    const auto offset = static_cast<uint32_t>(body.Size());
    // General purpose flags 0 (bit 11, "names are UTF-8", clear); method 0, stored.
    body.I32(0x04034b50).I16(VERSION_NEEDED).I16(0).I16(0).I16(DOS_TIME).I16(DOS_DATE);
    body.I32(crc).I32(size).I32(size).I16(static_cast<int32_t>(e.name.size())).I16(0);
    body.Raw(e.name).Raw(e.contents);
    const bool folder = !e.name.empty() && e.name.back() == '/';
    directory.I32(0x02014b50).I16(MADE_BY).I16(VERSION_NEEDED).I16(0).I16(0).I16(DOS_TIME).I16(DOS_DATE);
    directory.I32(crc).I32(size).I32(size).I16(static_cast<int32_t>(e.name.size())).I16(0).I16(0);
    directory.I16(0).I16(0).I32(folder ? FOLDER_ATTRIBUTE : 0).I32(offset).Raw(e.name);
  }
  LeWriter end;
  const auto count = static_cast<int32_t>(entries.size());
  end.I32(0x06054b50).I16(0).I16(0).I16(count).I16(count);
  end.I32(static_cast<int64_t>(directory.Size())).I32(static_cast<int64_t>(body.Size())).I16(0);
  return body.Bytes() + directory.Bytes() + end.Bytes();
}

}  // namespace t4::test
