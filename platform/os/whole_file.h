// Files written whole. Every file the programs replace goes through
// ReplaceFileWhole: the text is written to a temporary file beside the
// target, flushed to the disk and renamed over it in one step, so a reader
// (or a run after a crash) finds either the old file or the new one, never
// part of each. Files that grow take whole records through AppendRecord:
// one record is one write(2) on a descriptor opened with O_APPEND, so a
// kill leaves the file with or without the record, never half of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::os {

// Replaces the file `path` with `text` as it stands (CR LF included). A file
// that existed keeps its permissions; a new one gets 0666 less the umask.
// When `path` is a symbolic link, the file it points at is replaced and the
// link stays. A device or a pipe (/dev/null, a FIFO) takes the text as it
// comes: it holds no file to keep. False when anything failed: the old file is then unchanged,
// no temporary file is left and `error` (when not null) says why.
bool ReplaceFileWhole(const std::string& path, std::string_view text,
                      std::string* error = nullptr);

// Appends `record` to `path` (created when missing) in one write. False
// when the file cannot be opened or the record did not go in whole; a
// short write is cut off again, so the file keeps only whole records.
bool AppendRecord(const std::string& path, std::string_view record,
                  std::string* error = nullptr);

// ---- the fault hook, for tests --------------------------------------------
// Each system call of the two writers that changes the disk is a step. A
// hook, when set, is asked before every step and may let it run, make it
// fail as the call would (EIO), or stop the writer there as a kill would:
// the writer returns at once and leaves everything as it stands.
enum class FileStep { kOpen, kWrite, kSync, kRename };
enum class FileStepAnswer { kGo, kFail, kStop };
using FileStepHook = FileStepAnswer (*)(FileStep step, const std::string& path);

// Sets the hook (nullptr for none) and returns the one it replaces.
FileStepHook SetFileStepHook(FileStepHook hook);

// The largest piece ReplaceFileWhole hands to one write(2) (64 KiB unless
// set). Tests make it small so that every text takes several writes.
size_t SetFileWriteChunk(size_t bytes);

}  // namespace platform::os
