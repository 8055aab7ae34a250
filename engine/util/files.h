// Small file routines: test whether a file opens, write a text for the user
// and show it, copy a file beside itself, compare an extension.
#pragma once

#include <cstdio>
#include <string>

// The program that shows texts for the user; empty means the default viewer
// (see platform::os::ViewerProgram). The preferences set it.
extern std::string g_textViewer;

// Opens the file `path` for reading ("rb"); nullptr when it cannot be
// opened or is a folder (Linux opens a folder for reading, and every read of
// it then fails as if the file were empty).
std::FILE* File_Open_Read(const char* path);

// 1 when `path` can be opened with the fopen mode `mode` (it is closed again
// at once), else 0. A folder is never a file that can be opened.
int File_Can_Open(const std::string& path, const char* mode);

// Writes `text` as it stands (CR LF included) to the public user folder +
// `name` when that file can be created, else to `name` in the working
// folder, and shows the file written with the text viewer. Returns false
// when nothing could be written or the viewer could not be started, with the
// reason in `error` when that is not null; `written` (when not null) gets
// the path written, or an empty text.
bool Write_Public_Text_And_Open(const std::string& text, const std::string& name,
                                std::string* error = nullptr, std::string* written = nullptr);

// When `path` has 1 to 512 characters, copies the file `path` to
// `path` + `suffix`, replacing an existing file. 1 on success, else 0.
int Copy_File_To_Folder(const std::string& path, const std::string& suffix);

// 1 when the extension of the path's file name (the text behind its last
// dot) equals `ext` without regard to case, else 0. A file name without a
// dot has no extension.
int Path_Has_Extension(const std::string& path, const std::string& ext);
