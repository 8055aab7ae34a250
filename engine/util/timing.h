// Microsecond waits and the millisecond clock. Both go through the process
// clock (platform::os::CurrentClock()), so that with the simulated bench a
// wait advances simulated time at once.
#pragma once

#include <cstdint>

// Waits at least max(us, 1) microseconds.
void Delay_Us(int32_t us);
// Delay_Us(ms * 1000), without overflow for long waits.
void Delay_Ms(int32_t ms);
// The same wait (0 or less waits 1 us). With `sleep` set and more than
// 700 us it first sleeps (us + 500) / 1000 ms and then waits for what is
// left of the time measured from the start.
void Delay_Us_Sleep(int32_t us, bool sleep);
// Milliseconds of the process clock.
double Clock_Ms();
