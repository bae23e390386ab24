// Progress of a long tavo-host run, for a person watching a terminal: one
// line on stderr ("frame 41200 of 100000, 2930 frames/s, 20 s left"),
// rewritten in place a few times a second. Shown only when stderr is a
// terminal and the run has gone on for a few seconds, so short runs, pipes
// and log files never see it. Engine log lines still go out whole: the line
// is cleared before each one and drawn again after it. Main thread.
#pragma once

namespace tavo_host {

// Called after each frame: `frame` of `total` have run; `finished` when the
// run stops after this frame (the line is then cleared for good).
void ShowProgress(int frame, int total, bool finished);

}  // namespace tavo_host
