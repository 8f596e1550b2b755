// The key configuration file user_data\KeyConfig.dat as it is stored: twelve key entries and
// three counts, 108 bytes, little-endian. The program reads it and never writes it; the input
// layer loads it, and the judge of a linked save folder asks whether a file of that name is one.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int KEYCONFIG_ENTRY_COUNT = 12;
constexpr int KEYCONFIG_FILE_SIZE = 108;
// A joystick count beyond this is a damaged file: no machine has that many.
constexpr int32_t KEYCONFIG_MAX_JOYSTICKS = 16;
constexpr int32_t KEYCONFIG_MIN_ENTRIES = 4;

struct KEYCONFIGENTRY {
  int32_t nDevice = 0;
  int16_t sCode = 0;
};

// KeyConfig.dat: entries 0 left, 1 right, 2 up, 3 down, 4.. buttons 1..8.
struct cKeyConfig {
  KEYCONFIGENTRY m_Entries[KEYCONFIG_ENTRY_COUNT];
  int32_t m_nEntryCount = 0;
  int32_t m_nJoyCount = 0;
  int32_t m_bCustom = 0;
};

// Reads the file's bytes into the record, field by field as far as they reach, with the counts
// pulled into the ranges the input can serve. False when the bytes are no whole key configuration:
// fewer than 108 bytes, or counts outside those ranges.
bool ReadKeyConfig(const uint8_t* data, size_t size, cKeyConfig* lpConfig);
