#include "persist/key_config_file.h"

namespace {

int32_t ReadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

int16_t ReadLe16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

}  // namespace

bool ReadKeyConfig(const uint8_t* data, size_t size, cKeyConfig* lpConfig) {
  // Field by field, as far as the file reaches: a short file leaves the rest as it was.
  for (int i = 0; i < KEYCONFIG_ENTRY_COUNT; ++i) {
    const size_t at = static_cast<size_t>(i) * 8;
    if (size >= at + 4) lpConfig->m_Entries[i].nDevice = ReadLe32(data + at);
    if (size >= at + 6) lpConfig->m_Entries[i].sCode = ReadLe16(data + at + 4);
  }
  if (size >= 100) lpConfig->m_nEntryCount = ReadLe32(data + 96);
  if (size >= 104) lpConfig->m_nJoyCount = ReadLe32(data + 100);
  if (size >= 108) lpConfig->m_bCustom = ReadLe32(data + 104);
  const bool bWhole = size >= KEYCONFIG_FILE_SIZE && lpConfig->m_nEntryCount >= KEYCONFIG_MIN_ENTRIES &&
                      lpConfig->m_nEntryCount <= KEYCONFIG_ENTRY_COUNT && lpConfig->m_nJoyCount >= 0 &&
                      lpConfig->m_nJoyCount <= KEYCONFIG_MAX_JOYSTICKS;
  // The entry count decides how many entries are read as buttons, and the joystick count how many
  // joysticks are queried every frame: both must stay within what the record and the input hold.
  if (lpConfig->m_nEntryCount < KEYCONFIG_MIN_ENTRIES) lpConfig->m_nEntryCount = KEYCONFIG_MIN_ENTRIES;
  if (lpConfig->m_nEntryCount > KEYCONFIG_ENTRY_COUNT) lpConfig->m_nEntryCount = KEYCONFIG_ENTRY_COUNT;
  if (lpConfig->m_nJoyCount < 0) lpConfig->m_nJoyCount = 0;
  if (lpConfig->m_nJoyCount > KEYCONFIG_MAX_JOYSTICKS) lpConfig->m_nJoyCount = KEYCONFIG_MAX_JOYSTICKS;
  return bWhole;
}
