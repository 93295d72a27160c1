#pragma once

// Internal to the registry client: requests that do not depend on each
// other sent together, a few at a time, so that a command waits for about
// one round trip per batch rather than one per request.

#include <cstddef>
#include <functional>

namespace tarvex::cncf::registry {

// How many requests of one call are in flight at once (each over its own
// kept-alive connection).
inline constexpr size_t kMaxInFlight = 8;

// Calls work(i) for every i in [0, n) from up to `bound` threads, the
// caller's among them, taking the indexes in their order. Once a call
// returns false no further index is started; FanOut returns when every
// call started has returned, so every index below one that was not started
// has been done.
void FanOut(size_t n, size_t bound, const std::function<bool(size_t)>& work);

}  // namespace tarvex::cncf::registry
