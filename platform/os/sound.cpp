#include "platform/os/sound.h"

#include <sys/stat.h>

#include <atomic>

#include "platform/os/process.h"

namespace platform::os {
namespace {

std::atomic<SoundPort*> g_installed{nullptr};

}  // namespace

SystemSoundPort::SystemSoundPort(std::vector<std::string> players) : players_(std::move(players)) {}

bool SystemSoundPort::PlayFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A player that is installed but cannot play (no sound server, say)
  // hands the file on to the next one.
  for (const std::string& name : players_) {
    const std::string player = FindProgram(name);
    if (player.empty()) continue;
    // The path goes as one argument, never through a shell.
    if (RunAndWait({player, path}, nullptr) == 0) return true;
  }
  return false;
}

bool RecordingSoundPort::PlayFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  events_.push_back(File(path));
  return true;
}

void RecordingSoundPort::Beep(uint32_t hz, uint32_t ms) {
  std::lock_guard lock(mutex_);
  events_.push_back(Tone(hz, ms));
}

std::vector<RecordingSoundPort::Event> RecordingSoundPort::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void RecordingSoundPort::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

SoundPort& CurrentSoundPort() {
  static SystemSoundPort system;
  SoundPort* port = g_installed.load(std::memory_order_acquire);
  return port ? *port : system;
}

SoundPort* InstallSoundPort(SoundPort* port) {
  return g_installed.exchange(port, std::memory_order_acq_rel);
}

}  // namespace platform::os
