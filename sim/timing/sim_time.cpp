#include "sim/timing/sim_time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
// How long a started thread waits for its parent to go on in the clock.
constexpr std::chrono::milliseconds kHeldPatience{5000};

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return b > kNever - a ? kNever : a + b;
}

enum class State { kRunning, kWaiting, kJoining, kEnded };

struct Line {
  uint64_t id = 0;
  bool forked = false;  // made by Fork: kept after its end until joined
  // Written by the line's own thread under the core's lock; read by that
  // thread without it.
  std::atomic<uint64_t> now{0};
  // The rest is guarded by the core's lock.
  State state = State::kRunning;
  uint64_t check = 0;    // kWaiting: the moment it looks at next, or looked at last
  bool checked = false;  // kWaiting: it has looked at `check` and is done waiting
  std::shared_ptr<Line> following;  // kJoining: the line it waits to end
  uint64_t endUs = 0;               // kEnded
  uint64_t parent = 0;              // the line that forked it
  bool held = false;                // forked, and its parent has not gone on yet
  std::atomic<int> heldChildren{0};  // read by the line's own thread without the lock
};

std::atomic<uint64_t> g_nextSerial{1};

}  // namespace

struct SimClock::Core {
  const uint64_t serial = g_nextSerial.fetch_add(1);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<Line>> lines;  // live lines, and forked ones not yet joined
  std::shared_ptr<Line> root;                // the first thread's line
  uint64_t nextId = 1;
  int waiting = 0;  // lines in WaitFor

  std::shared_ptr<Line> MakeLine(uint64_t startUs, bool forked) {
    auto line = std::make_shared<Line>();
    line->id = nextId++;
    line->forked = forked;
    line->now.store(startUs);
    lines.push_back(line);
    return line;
  }

  std::shared_ptr<Line> Find(uint64_t id) const {
    for (const auto& line : lines) {
      if (line->id == id) return line;
    }
    return nullptr;
  }

  void Remove(const Line* line) {
    std::erase_if(lines, [&](const std::shared_ptr<Line>& l) { return l.get() == line; });
  }

  void Changed() {
    if (waiting > 0) changed.notify_all();
  }

  // `me` goes on after forking: the threads it started may now take time.
  void ReleaseChildrenLocked(Line& me) {
    if (me.heldChildren == 0) return;
    for (const auto& line : lines) {
      if (line->parent == me.id && line->held) line->held = false;
    }
    me.heldChildren.store(0);
    changed.notify_all();
  }

  void EndLocked(Line& line) {
    if (line.state == State::kEnded) return;
    ReleaseChildrenLocked(line);
    line.endUs = line.now.load();
    line.state = State::kEnded;
    line.following.reset();
    if (!line.forked) Remove(&line);
    Changed();
  }

  // The first moment at which `line` may still do something that a waiter
  // (`me`) must see: the waiter may look at any moment before it.
  uint64_t Bound(const Line& line, const Line& me) const {
    switch (line.state) {
      case State::kEnded:
        return kNever;
      case State::kRunning:
        return line.now.load();
      case State::kWaiting:
        // Waiters that look at the same moment look side by side.
        return SaturatingAdd(line.check, 1);
      case State::kJoining: {
        const Line* f = line.following.get();
        if (!f) return line.now.load();
        if (f == &me) return kNever;  // it goes on only after `me` has ended
        if (f->state == State::kEnded) return std::max(line.now.load(), f->endUs);
        return Bound(*f, me);
      }
    }
    return 0;
  }

  uint64_t BoundOfOthers(const Line& me) const {
    uint64_t bound = kNever;
    for (const auto& line : lines) {
      if (line.get() != &me) bound = std::min(bound, Bound(*line, me));
    }
    return bound;
  }

  // Another waiter has still to look at a moment before `us` (or at it,
  // with `orAt`).
  bool LookPending(const Line& me, uint64_t us, bool orAt) const {
    for (const auto& line : lines) {
      if (line.get() == &me || line->state != State::kWaiting || line->checked) continue;
      if (line->check < us || (orAt && line->check == us)) return true;
    }
    return false;
  }

  // Moves `me` on to `us`, then holds it until no waiter has still to look
  // at an earlier moment: what it does at `us` stays out of their sight.
  void MoveLocked(std::unique_lock<std::mutex>& lock, Line& me, uint64_t us) {
    if (us <= me.now.load()) return;
    me.now.store(us);
    if (waiting == 0) return;
    changed.notify_all();
    changed.wait(lock, [&] { return !LookPending(me, us, false); });
  }

  std::string Describe(const Line& me) const {
    std::string text;
    for (const auto& line : lines) {
      if (line.get() == &me || Bound(*line, me) > me.check) continue;
      static const char* const kStates[] = {"running", "waiting", "joining", "ended"};
      text += " line " + std::to_string(line->id) + " (" +
              kStates[static_cast<int>(line->state)] + ", at " + std::to_string(line->now.load()) +
              " us)";
    }
    return text;
  }
};

namespace {

// The lines the calling thread holds, one per clock; they end with the
// thread.
struct Binding {
  uint64_t serial;
  std::weak_ptr<SimClock::Core> core;
  std::shared_ptr<Line> line;
};

struct ThreadLines {
  std::vector<Binding> bindings;

  ~ThreadLines() {
    for (Binding& b : bindings) {
      if (auto core = b.core.lock()) {
        std::lock_guard<std::mutex> lock(core->mutex);
        core->EndLocked(*b.line);
      }
    }
  }

  Line* Find(uint64_t serial) {
    for (Binding& b : bindings) {
      if (b.serial == serial) return b.line.get();
    }
    return nullptr;
  }

  void Bind(const std::shared_ptr<SimClock::Core>& core, std::shared_ptr<Line> line) {
    std::erase_if(bindings, [](const Binding& b) { return b.core.expired(); });
    bindings.push_back(Binding{core->serial, core, std::move(line)});
  }
};

thread_local ThreadLines t_lines;

Line& LineOf(const std::shared_ptr<SimClock::Core>& core) {
  if (Line* line = t_lines.Find(core->serial)) return *line;
  std::shared_ptr<Line> line;
  {
    std::lock_guard<std::mutex> lock(core->mutex);
    line = core->MakeLine(core->root ? core->root->now.load() : 0, false);
    if (!core->root) core->root = line;
  }
  t_lines.Bind(core, line);
  return *line;
}

}  // namespace

SimClock::SimClock() : core_(std::make_shared<Core>()) {}

SimClock::~SimClock() = default;

uint64_t SimClock::NowUs() const {
  return LineOf(core_).now.load();
}

void SimClock::Advance(uint64_t us) {
  Line& me = LineOf(core_);
  AdvanceTo(SaturatingAdd(me.now.load(), us));
}

void SimClock::AdvanceTo(uint64_t us) {
  Line& me = LineOf(core_);
  if (us <= me.now.load() && me.heldChildren == 0) return;
  std::unique_lock<std::mutex> lock(core_->mutex);
  core_->ReleaseChildrenLocked(me);
  core_->MoveLocked(lock, me, us);
}

bool SimClock::WaitFor(const std::function<bool()>& done, uint64_t timeoutUs, uint64_t pollUs) {
  Line& me = LineOf(core_);
  const uint64_t step = std::max<uint64_t>(pollUs, 1);
  const uint64_t deadline = SaturatingAdd(me.now.load(), timeoutUs);
  Core& core = *core_;
  std::unique_lock<std::mutex> lock(core.mutex);
  core.ReleaseChildrenLocked(me);
  me.state = State::kWaiting;
  me.check = me.now.load();
  me.checked = false;
  ++core.waiting;

  using Steady = std::chrono::steady_clock;
  const Steady::time_point heldSince = Steady::now();
  bool reported = false;
  bool result = false;
  for (;;) {
    const uint64_t bound = core.BoundOfOthers(me);
    const bool due = me.check < bound;
    lock.unlock();
    const bool ok = done();
    lock.lock();
    if (ok) {
      result = true;
      break;
    }
    if (due) {
      if (me.check >= deadline) break;
      // Nothing the others do can be seen before `bound`, so the moments
      // up to it are looked at in one go.
      uint64_t next = deadline;
      if (bound <= deadline) {
        const uint64_t steps = std::max<uint64_t>((bound - 1 - me.check) / step, 1);
        next = std::min(deadline, SaturatingAdd(me.check, steps * step));
      }
      me.check = next;
      me.now.store(next);
      core.Changed();
      continue;
    }
    // Held back by a thread that is behind: look again when a line moves,
    // and now and then in case `done` comes true without the clock.
    core.changed.wait_for(lock, std::chrono::microseconds(500));
    if (!reported && Steady::now() - heldSince > std::chrono::seconds(20)) {
      reported = true;
      std::fprintf(stderr, "sim clock: a wait at %llu us is held back by%s\n",
                   static_cast<unsigned long long>(me.check), core.Describe(me).c_str());
    }
  }

  // Done at `check`: the waiters that look at the same moment (or earlier)
  // look before this one goes on.
  me.checked = true;
  me.now.store(me.check);
  core.changed.notify_all();
  core.changed.wait(lock, [&] { return !core.LookPending(me, me.check, true); });
  me.state = State::kRunning;
  me.checked = false;
  --core.waiting;
  core.changed.notify_all();
  return result;
}

void SimClock::LetGo() {
  Line& me = LineOf(core_);
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->ReleaseChildrenLocked(me);
}

uint64_t SimClock::Fork() {
  Line& me = LineOf(core_);
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->ReleaseChildrenLocked(me);
  const std::shared_ptr<Line> line = core_->MakeLine(me.now.load(), true);
  line->parent = me.id;
  line->held = true;
  ++me.heldChildren;
  return line->id;
}

void SimClock::Enter(uint64_t id) {
  std::shared_ptr<Line> line;
  {
    std::unique_lock<std::mutex> lock(core_->mutex);
    line = core_->Find(id);
    // The new thread starts once its parent has gone on (waits, joins,
    // takes time, starts another thread or ends), so a parent that waits
    // for it right after starting it is waiting before it moves. A parent
    // that blocks outside the clock says so first (LetGo); one that does
    // not is let go after a long while, with a note, so that it is found.
    if (line) {
      if (!core_->changed.wait_for(lock, kHeldPatience, [&] { return !line->held; })) {
        std::fprintf(stderr, "sim clock: a thread's parent blocked outside the clock without "
                             "letting it go; started after %lld ms\n",
                     static_cast<long long>(kHeldPatience.count()));
      }
      line->held = false;
    }
  }
  if (line) t_lines.Bind(core_, std::move(line));
}

void SimClock::End(uint64_t id) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (auto line = core_->Find(id)) core_->EndLocked(*line);
}

void SimClock::Join(uint64_t id, const std::function<void()>& join) {
  Line& me = LineOf(core_);
  std::shared_ptr<Line> line;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->ReleaseChildrenLocked(me);
    line = core_->Find(id);
    if (line && line.get() != &me) {
      me.state = State::kJoining;
      me.following = line;
      core_->Changed();
    }
  }
  join();
  if (!line || line.get() == &me) return;
  std::unique_lock<std::mutex> lock(core_->mutex);
  me.state = State::kRunning;
  me.following.reset();
  // The thread has ended; its line ended with it unless it never entered it.
  core_->EndLocked(*line);
  core_->Remove(line.get());
  core_->MoveLocked(lock, me, line->endUs);
}

}  // namespace sim
