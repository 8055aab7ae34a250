// The production log: after every AUTO PROGRAM run one entry is appended
// with the date and time, PASS or "FAILED !!!!", the device, the serial
// number, IEEE address and model text it received, and the code file with
// its checksum and size. One file serves a day or a month
// (LogFileName + "-YYYY-MM-DD" or "-YYYY-MM", then its extension or
// ".txt"); every file starts with a header and numbers its entries, each
// entry preceded by its number in a colon frame (":     1: "), and the file
// always ends with the number of the entry to come.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/local_time.h"

namespace programmer {

// The number of the next entry of the current log file; 0 until the first
// entry of a run reads it from the end of the file.
extern int32_t g_logEntryNumber;

// The log file of the moment `time` under the current preferences.
std::string Log_File_Name(const platform::os::LocalTime& time);

// Mode 1 a single device, 2 a master and slave pair. Result 1 when written
// or when logging is off, 1000 when LogFileName has fewer than 2
// characters, 0 when the file could not be written.
int32_t Log_Write_Entry(int32_t mode, const std::string& programName, int32_t pass,
                        uint32_t checksum, uint32_t slaveChecksum, int32_t size, int32_t slaveSize,
                        const std::string& deviceName, const std::string& snText,
                        uint64_t ieeeOrMasterId, uint32_t slaveId, uint32_t pairedId,
                        const std::string& modelText, const std::string& codePath,
                        const std::string& slaveCodePath);

// The entry of a single device (AUTO PROGRAM). An entry that could not be
// written adds a warning line to the run's report; the result of the run
// does not change.
int32_t Log_Write_Result(const std::string& programName, int32_t pass, uint32_t checksum,
                         int32_t size, const std::string& deviceName, const std::string& snText,
                         uint64_t ieeeAddress, const std::string& modelText,
                         const std::string& codePath);

// The entry of a master and slave pair (AUTO PROGRAM), with the same
// warning.
int32_t Log_Write_Pair_Result(const std::string& programName, int32_t pass, uint32_t masterChecksum,
                              uint32_t slaveChecksum, int32_t masterSize, int32_t slaveSize,
                              const std::string& deviceName, uint32_t masterId, uint32_t slaveId,
                              uint32_t pairedId, const std::string& masterCodePath,
                              const std::string& slaveCodePath);

}  // namespace programmer
