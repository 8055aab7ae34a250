// Starting other programs: always with an argument list, never through a
// shell, detached and not waited for.
#pragma once

#include <string>
#include <vector>

namespace platform::os {

// Starts argv[0] (looked up on PATH when it holds no '/') with the
// arguments argv[1..] in a new session, and returns without waiting for it;
// the program is never a child that needs reaping. Returns false, with the
// reason in `error` when that is not null, when argv is empty or the
// program cannot be started.
bool StartDetached(const std::vector<std::string>& argv, std::string* error);

// Runs argv[0] (looked up on PATH when it holds no '/') with the arguments
// argv[1..] and waits until it ends; it inherits no handle of ours beyond
// the standard three. Returns the program's exit status, or -1, with the
// reason in `error` when that is not null, when it could not be started or
// did not exit normally.
int RunAndWait(const std::vector<std::string>& argv, std::string* error);

// The full path of program `name` found on PATH (or `name` itself when it
// holds a '/' and is executable); empty when there is none.
std::string FindProgram(const std::string& name);

// The program that shows a document: `preferred` when not empty, else the
// program named by the environment variable YQD_VIEWER, else "xdg-open".
std::string ViewerProgram(const std::string& preferred);

// Shows the file `path` with ViewerProgram(preferred), started detached.
bool OpenWithViewer(const std::string& path, const std::string& preferred, std::string* error);

}  // namespace platform::os
