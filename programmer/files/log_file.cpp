/*
 * Appends one numbered text entry per programming result to a log file whose name carries the day
 * or the month. The two result functions pass their values to Log_Write_Entry, which picks the
 * file, finds the entry's number, builds the text and appends it, and then they report a failure.
 * Every append ends with the number of the entry to come, so the file itself carries the count
 * from one run to the next. g_logEntryNumber and g_numberedFile hold that count in memory and must
 * change together.
 */
#include "programmer/files/log_file.h"

#include <cstdint>
#include <cstdio>

#include "engine/util/files.h"
#include "platform/os/whole_file.h"
#include "programmer/files/preferences.h"
#include "programmer/edition/report.h"

namespace programmer {

// The number the next entry will have. 0 means not known, which makes Log_Write_Entry read it from
// the end of the file.
int32_t g_logEntryNumber = 0;

namespace {

using platform::os::LocalTime;

// The file whose entries g_logEntryNumber counts.
std::string g_numberedFile;

constexpr size_t kLogNameUsed = 790;

// Formats in two passes: the first only measures, the second writes into a string of that length.
// The extra 1 is for the terminating null, which falls on the string's own. A format error gives
// an empty string.
std::string Printf(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// The date fields of an entry; a time that could not be read gives day
// and year 0, January and -1 for the time of day.
LocalTime EntryTime(const LocalTime& time) {
  if (time.valid) return time;
  LocalTime t;
  t.month = 1;
  t.hour = t.minute = t.second = -1;
  return t;
}

// The number of the next entry as the file's last line gives it
// (":     7: "), or 0 when the file is missing, 32 bytes or shorter, or
// does not end with a number line.
int32_t Number_At_End(const std::string& path) {
  std::FILE* file = File_Open_Read(path.c_str());
  if (file == nullptr) return 0;
  char tail[21] = {};
  size_t got = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    // 20 bytes are enough for the number line: a colon, at least six places, a colon and a space
    // make 9 characters, and 13 with a ten-digit number.
    if (size > 32 && std::fseek(file, size - 20, SEEK_SET) == 0) {
      got = std::fread(tail, 1, 20, file);
    }
  }
  std::fclose(file);
  // The last line that is not empty.
  size_t end = got;
  while (end > 0 && (tail[end - 1] == '\r' || tail[end - 1] == '\n')) --end;
  // Steps back to the start of the last line, then past its leading blanks, so that start should
  // stand on the colon. If nothing was read, start and end are both 0 and the result is 0.
  size_t start = end;
  while (start > 0 && tail[start - 1] != '\r' && tail[start - 1] != '\n') --start;
  while (start < end && (tail[start] == ' ' || tail[start] == '\t')) ++start;
  if (start >= end || tail[start] != ':') return 0;
  ++start;
  while (start < end && tail[start] == ' ') ++start;
  // 64 bits let the next digit be added before the limit is tested. The limit leaves room for the
  // number + 1 that closes the entry.
  int64_t number = 0;
  for (; start < end && tail[start] >= '0' && tail[start] <= '9'; ++start) {
    number = number * 10 + (tail[start] - '0');
    if (number > INT32_MAX - 1) return 0;
  }
  return static_cast<int32_t>(number);
}

// Builds the entry without its number, which the append before it, or the header, has already left
// at the start of the line. Mode 2 is a master and slave pair; any other mode is a single device.
// An ID, serial number or model text that is 0 or empty gets no line.
std::string Entry_Text(int32_t mode, int32_t pass, uint32_t checksum, uint32_t slaveChecksum,
                       int32_t size, int32_t slaveSize, const std::string& deviceName,
                       const std::string& snText, uint64_t ieeeOrMasterId, uint32_t slaveId,
                       uint32_t pairedId, const std::string& modelText, const std::string& codePath,
                       const std::string& slaveCodePath, const LocalTime& now) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const LocalTime t = EntryTime(now);
  // The range test keeps the index inside kMonths. An unreadable time prints as 00.Jan.0000 and
  // -01:-01:-01.
  const char* month = t.month >= 1 && t.month <= 12 ? kMonths[t.month - 1] : kMonths[0];
  std::string text =
      Printf("Date: %2.2i.%s.%4.4i Time: %2.2i:%2.2i:%2.2i      %s\r\n", t.day, month, t.year,
             t.hour, t.minute, t.second, pass == 1 ? "PASS" : "FAILED !!!!");
  text += "  MCU:  " + deviceName.substr(0, 20) + "\r\n";
  // Writes the lowest n 16-bit words of v, highest first: 0x12345678 with n = 2 gives 1234.5678.
  auto words = [](uint64_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) {
      s += Printf("%4.4X", static_cast<unsigned>((v >> (16 * i)) & 0xFFFF));
      if (i > 0) s += '.';
    }
    return s;
  };
  if (mode == 2) {
    // In a pair the 64-bit parameter carries the master ID in its low 32 bits.
    const uint32_t masterId = static_cast<uint32_t>(ieeeOrMasterId);
    if (masterId != 0) text += "  Master-ID: " + words(masterId, 2) + "\r\n";
    if (slaveId != 0) {
      text += "  Slave-ID:  " + words(slaveId, 2) + "   Paired-ID: " + words(pairedId, 2) + "\r\n";
    }
    text += "  MasterCodeFileName: " + codePath + "\r\n";
    text += Printf("  MasterCodeFile  ->  CS: 0x%8.8X   Size: %1.1i bytes\r\n", checksum, size);
    text += "  SlaveCodeFileName:  " + slaveCodePath + "\r\n";
    text += Printf("  SlaveCodeFile   ->  CS: 0x%8.8X   Size: %1.1i bytes\r\n", slaveChecksum,
                   slaveSize);
  } else {
    if (!snText.empty()) text += "  SN:   " + snText.substr(0, 30) + "\r\n";
    if (ieeeOrMasterId != 0) text += "  IEEE:           " + words(ieeeOrMasterId, 4) + "\r\n";
    if (!modelText.empty()) text += "  Model,Revision: " + modelText + "\r\n";
    text += "  CodeFileName:   " + codePath + "\r\n";
    text += Printf("  CodeFile->CS:   0x%8.8X   Size: %1.1i bytes\r\n", checksum, size);
  }
  return text;
}

// Puts a warning in the report for results 0 and 1000; 1 adds nothing, whether the entry was
// written or logging is off.
void Report_Log_Failure(int32_t result) {
  if (result == 0) {
    AppendReport("Warning: the log entry could not be written to " +
                 Log_File_Name(platform::os::LocalNow()) + "\r\n");
  } else if (result == 1000) {
    AppendReport("Warning: no log file name is set - the log entry was not written\r\n");
  }
}

}  // namespace

std::string Log_File_Name(const LocalTime& time) {
  const std::string name = g_preferences.LogFileName.substr(0, kLogNameUsed);
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  std::string base = name;
  std::string extension = ".txt";
  // A dot counts only after the last slash, so "logs.d/run" has no extension and takes ".txt".
  // "run.log" is split and gets the date before ".log", while "run." loses its dot and takes
  // ".txt".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    base = name.substr(0, dot);
    if (dot + 1 < name.size()) extension = name.substr(dot);
  }
  const LocalTime t = EntryTime(time);
  if (g_preferences.NewLogFileEveryDay != 0) {
    base += Printf("-%4.4i-%2.2i-%2.2i", t.year, t.month, t.day);
  } else {
    base += Printf("-%4.4i-%2.2i", t.year, t.month);
  }
  return base + extension;
}

// Returns 1 when the entry was written or logging is off, 1000 when the log name is shorter than
// two characters, and 0 when the append failed.
int32_t Log_Write_Entry(int32_t mode, const std::string& programName, int32_t pass,
                        uint32_t checksum, uint32_t slaveChecksum, int32_t size, int32_t slaveSize,
                        const std::string& deviceName, const std::string& snText,
                        uint64_t ieeeOrMasterId, uint32_t slaveId, uint32_t pairedId,
                        const std::string& modelText, const std::string& codePath,
                        const std::string& slaveCodePath) {
  if (g_preferences.LogFileEnable != 1) return 1;
  if (g_preferences.LogFileName.size() < 2) return 1000;
  // The clock is read once for both the name and the entry, so an entry written around midnight
  // lies in the file of its own date.
  const LocalTime now = platform::os::LocalNow();
  const std::string path = Log_File_Name(now);

  // Each file numbers its own entries: the number is read from the end of
  // the file at the first entry of a run and whenever the file changes (a
  // new day or month); a new file starts at 1 with its header.
  if (g_logEntryNumber == 0 || path != g_numberedFile) {
    g_logEntryNumber = Number_At_End(path);
    if (g_logEntryNumber < 1) g_logEntryNumber = 1;
    g_numberedFile = path;
  }

  std::string text;
  // An existing file that does not end with a number line also counts from 1 and gets the header
  // at its end.
  if (g_logEntryNumber == 1) {
    text += "========  Log File for " + programName + "  =======\r\n\r\n";
    text += Printf(":%6.1i: ", 1);
  }
  text += Entry_Text(mode, pass, checksum, slaveChecksum, size, slaveSize, deviceName, snText,
                     ieeeOrMasterId, slaveId, pairedId, modelText, codePath, slaveCodePath, now);
  // Entry 7 ends with ":     8: ", which Number_At_End finds later and behind which the next
  // entry's date is written.
  text += Printf("\r\n:%6.1i: ", g_logEntryNumber + 1);

  if (!platform::os::AppendRecord(path, text)) {
    // What the file holds now is not known: the next entry reads it again.
    g_logEntryNumber = 0;
    return 0;
  }
  // Counted only after a good append, so that the number in memory matches the one just written at
  // the end of the file.
  ++g_logEntryNumber;
  return 1;
}

// Logs a single device as mode 1, which leaves the slave values unused. A failure to log is
// reported here and also returned.
int32_t Log_Write_Result(const std::string& programName, int32_t pass, uint32_t checksum,
                         int32_t size, const std::string& deviceName, const std::string& snText,
                         uint64_t ieeeAddress, const std::string& modelText,
                         const std::string& codePath) {
  const int32_t result = Log_Write_Entry(1, programName, pass, checksum, 0, size, 0, deviceName,
                                         snText, ieeeAddress, 0, 0, modelText, codePath, "");
  Report_Log_Failure(result);
  return result;
}

// Logs a pair as mode 2. The master ID travels in the parameter that holds the IEEE address in
// mode 1, and serial number and model stay empty because a pair's entry does not print them.
int32_t Log_Write_Pair_Result(const std::string& programName, int32_t pass, uint32_t masterChecksum,
                              uint32_t slaveChecksum, int32_t masterSize, int32_t slaveSize,
                              const std::string& deviceName, uint32_t masterId, uint32_t slaveId,
                              uint32_t pairedId, const std::string& masterCodePath,
                              const std::string& slaveCodePath) {
  const int32_t result = Log_Write_Entry(2, programName, pass, masterChecksum, slaveChecksum,
                                         masterSize, slaveSize, deviceName, "", masterId, slaveId,
                                         pairedId, "", masterCodePath, slaveCodePath);
  Report_Log_Failure(result);
  return result;
}

}  // namespace programmer
