// The library's code-file reader and the code buffer's byte store. The
// engine's readers parse the files; the library's rules differ only where
// the formats leave room (see kApiCodeReadRules).
#pragma once

#include <cstdint>

#include "engine/code/code_file.h"

// TI-TXT bytes are two digits and know no control lines; an Intel HEX end
// record is ":00000001FF" only, other type-01 records are passed over.
inline constexpr CodeReadRules kApiCodeReadRules = {
    .tiTxtOneDigitBytes = false,
    .tiTxtMarkers = false,
    .hexAnyEndRecord = false,
};

// Results of Api_Read_Code_File.
inline constexpr int32_t kApiCodeRead = 1;
inline constexpr int32_t kApiCodeNotOpened = 8;
inline constexpr int32_t kApiCodeInvalid = 512;
inline constexpr int32_t kApiCodeOutside = 0x40;    // beyond 0..0x3FFFF or the device's flash
inline constexpr int32_t kApiCodeOverwrite = 0x80;  // an address given twice

// The format a file name's extension stands for (its first three
// characters, any case): "txt" TI-TXT, "s19", "s28", "s37" S-record, "hex"
// Intel HEX; kCodeFileUnknown otherwise.
int32_t Api_Code_Format(const char* path);

// F_ReadCodeFile: selects the device, clears the code buffer and reads the
// file by its extension, with report lines. 1, 8 or 512, with 0x40 and 0x80
// ORed in.
int32_t Api_Read_Code_File(const char* path);

// F_Put_Byte_to_Code_Buffer: one byte stored as the reader stores it
// (banked folding, overwrite and range flags). 1 when stored, 0 when its
// address falls outside 0..0x3FFFF. A stored byte marks the code as loaded.
int32_t Api_Store_Code_Byte(int32_t address, int32_t byte);
