#include "search/Bvtime.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "search/Game.h"

Bvtime timer;

namespace {

// The clock as last read: seconds and the milliseconds within that second. It is the
// monotonic clock, so that setting the system's clock during a search does not change
// the time the search gets.
struct TIMEBUFFER {
  int seconds;
  int milliseconds;
};

TIMEBUFFER timebuffer;

// No deadline comes earlier than this, in milliseconds from the start of the
// search's first second.
const int DEADLINE_FLOOR = 100;

void readClock() {
  using namespace std::chrono;
  const long long now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  timebuffer.seconds = static_cast<int>(now / 1000);
  timebuffer.milliseconds = static_cast<int>(now % 1000);
}

// Milliseconds from the start of second `startSec` to now. The seconds are
// subtracted modulo 2^32, so the difference stays right when the 32-bit
// seconds counter wraps.
long long msSinceSecond(int startSec) {
  readClock();
  const int seconds =
      static_cast<int>(static_cast<unsigned>(timebuffer.seconds) - static_cast<unsigned>(startSec));
  return seconds * 1000LL + timebuffer.milliseconds;
}

}  // namespace

void Bvtime::initTime() {
  readClock();
  startAt(timebuffer.seconds, timebuffer.milliseconds);
}

// Starts the clock as if it read `seconds` and `milliseconds`.
// The generator that the book choice draws from is reseeded with the second.
void Bvtime::startAt(int seconds, int milliseconds) {
  startSec = seconds;
  startMs = milliseconds;
  deadline = std::max(G.maxThinkTime() + startMs, DEADLINE_FLOOR);
  srand(startSec);
}

int Bvtime::outOfTime() { return msSinceSecond(startSec) > deadline ? 1 : 0; }

int Bvtime::getFinalTime() {
  return static_cast<int>(std::clamp<long long>(msSinceSecond(startSec) - startMs, INT_MIN, INT_MAX));
}
