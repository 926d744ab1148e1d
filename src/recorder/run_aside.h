#pragma once
// Work that may never return, such as stopping a stream whose device has gone while the sound
// library's thread for it is stuck, run on a thread of its own so that it holds nobody up.
//
//   if (!RunAside(close_stream, 250ms, 3s, "lost input stream")) ...  // goes on by itself

#include <chrono>
#include <functional>

// Runs `work` on a thread of its own and waits up to `wait` for it; true when it was over by then.
// Otherwise it goes on by itself; if it is still not over `stuck_after` from now, that is said once
// in the library messages, naming `what`, and it is left to itself for good.
bool RunAside(std::function<void()> work, std::chrono::milliseconds wait, std::chrono::milliseconds stuck_after,
              const char* what);
