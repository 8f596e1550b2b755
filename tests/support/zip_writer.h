// Zip archives written from code, as an archiver on Windows writes them: names stored as the bytes
// given (Shift-JIS for a Japanese game) with no flag that says they are UTF-8, files stored
// uncompressed.
#pragma once

#include <string>
#include <vector>

namespace t4::test {

struct ZipEntry {
  std::string name;      // the stored name, '/' between folders; a folder's name ends in '/'
  std::string contents;  // empty for a folder
};

// The archive's bytes. Its maker is given as Windows NTFS, whose names an unpacker keeps byte for
// byte (a maker given as MS-DOS has its names re-coded from an OEM code page by some unpackers).
std::string MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace t4::test
