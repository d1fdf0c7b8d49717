#pragma once

// The clock of one search: when it started and when it has to stop.
class Bvtime {
 public:
  int startSec;  // monotonic-clock seconds when the search started
  int startMs;   // milliseconds within that second, 0 to 999
  int deadline;  // stop time in milliseconds, counted from the start of second startSec

  void initTime();
  void startAt(int seconds, int milliseconds);
  int outOfTime();
  int getFinalTime();
};

extern Bvtime timer;
