// Holds the simulation to real time: called once per 100 ms of simulated time, it compares that with
// the host's millisecond ticks and says how long the simulation thread should sleep.
#pragma once

#include <cstdint>

namespace visualisation {

class RateLimiter {
 public:
  static constexpr uint32_t kSimulatedStepMs = 100;

  // Starts the accounting afresh at host tick `now`.
  void restart(uint32_t now) {
    simulatedMs = realMs = 0;
    slack = 0;
    tick = now;
  }
  // Switching on forgets the time that passed while it was off.
  void setEnabled(bool on, uint32_t now) {
    if (on && !enabled) slack = 0, tick = now;
    enabled = on;
  }
  // One step of simulated time at host tick `now` (32 bits, wrapping); the milliseconds to sleep.
  uint32_t step(uint32_t now) {
    simulatedMs += kSimulatedStepMs;
    const int32_t elapsed = static_cast<int32_t>(now - tick);
    realMs += static_cast<uint32_t>(elapsed);
    tick = now;
    if (!enabled) return 0;
    // A long stop counts as one second, so the simulation never races to catch up with it.
    slack = slack - (elapsed < 1000 ? elapsed : 1000) + static_cast<int32_t>(kSimulatedStepMs);
    if (slack < -1000) {
      slack = -1000;
      return 0;
    }
    if (slack > 500) {
      slack = 500;
      return 500;
    }
    return slack > 0 ? static_cast<uint32_t>(slack) : 0;
  }

  bool enabled = false;
  uint32_t simulatedMs = 0;
  uint32_t realMs = 0;
  uint32_t tick = 0;
  int32_t slack = 0;
};

}  // namespace visualisation
