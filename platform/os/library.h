// Loading shared libraries by path, and copying library files.
//
// A library is opened with dlopen(RTLD_NOW | RTLD_LOCAL): every symbol is
// bound at load, so a missing one is an error at once, and nothing the
// library exports resolves another library's symbols. A name without a
// folder is looked up in the folder the caller names and never through
// the system's search path.
#pragma once

#include <string>

namespace platform::os {

class Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads `name`: a path holding a '/' as it stands, a bare name from
  // `folder`. Unloads what was loaded before. False with the reason in
  // `error` (when not null) when the file is missing or cannot be loaded.
  bool Load(const std::string& name, const std::string& folder, std::string* error);
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }
  const std::string& Path() const { return path_; }

  // The address of exported symbol `name`; null with the reason in
  // `error` when the library does not export it.
  void* Symbol(const std::string& name, std::string* error) const;

  template <typename F>
  F Function(const std::string& name, std::string* error) const {
    return reinterpret_cast<F>(Symbol(name, error));
  }

 private:
  void* handle_ = nullptr;
  std::string path_;
};

// The path Library::Load opens for `name` and `folder`; empty when a bare
// name comes without a folder.
std::string LibraryPath(const std::string& name, const std::string& folder);

// The file (program or library) that holds `address`, and its folder; a
// library finds the files that lie beside it with this.
std::string ModulePath(const void* address);
std::string ModuleFolder(const void* address);

// Copies file `from` to `to` as a real copy, never a link: the bytes go to
// a temporary file beside `to`, which takes the source's permission bits
// and modification time and is then renamed over `to`. False with the
// reason in `error` on any failure; `to` is then left as it was.
bool CopyFileKeepingTime(const std::string& from, const std::string& to, std::string* error);

}  // namespace platform::os
