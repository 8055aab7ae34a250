// The sound port: WAV files and PC-speaker beeps. The system port plays a
// file through paplay or aplay when one is installed and waits until it
// ends; beeps make no sound. Tests install a recording port.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform::os {

class SoundPort {
 public:
  virtual ~SoundPort() = default;
  // Plays a WAV file and returns when it has ended; false when nothing
  // could be played (no file, no player).
  virtual bool PlayFile(const std::string& path) = 0;
  // A tone of `hz` for `ms` milliseconds.
  virtual void Beep(uint32_t hz, uint32_t ms) = 0;
};

class SystemSoundPort final : public SoundPort {
 public:
  // `players` are tried in order until one found on PATH plays the file.
  explicit SystemSoundPort(std::vector<std::string> players = {"paplay", "aplay"});
  bool PlayFile(const std::string& path) override;
  void Beep(uint32_t, uint32_t) override {}

 private:
  std::vector<std::string> players_;
};

class RecordingSoundPort final : public SoundPort {
 public:
  struct Event {
    bool beep = false;
    std::string path;  // a file played
    uint32_t hz = 0;   // a beep
    uint32_t ms = 0;
    bool operator==(const Event&) const = default;
  };
  static Event File(std::string path) { return {false, std::move(path), 0, 0}; }
  static Event Tone(uint32_t hz, uint32_t ms) { return {true, {}, hz, ms}; }

  bool PlayFile(const std::string& path) override;
  void Beep(uint32_t hz, uint32_t ms) override;
  std::vector<Event> Events() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// The process's sound port: the system one unless another is installed.
SoundPort& CurrentSoundPort();
// Installs `port` (nullptr restores the system port) and returns the one
// it replaces. The caller keeps `port` alive while it is installed.
SoundPort* InstallSoundPort(SoundPort* port);

class ScopedSoundPort {
 public:
  explicit ScopedSoundPort(SoundPort& port) : previous_(InstallSoundPort(&port)) {}
  ~ScopedSoundPort() { InstallSoundPort(previous_); }
  ScopedSoundPort(const ScopedSoundPort&) = delete;
  ScopedSoundPort& operator=(const ScopedSoundPort&) = delete;

 private:
  SoundPort* previous_;
};

}  // namespace platform::os
