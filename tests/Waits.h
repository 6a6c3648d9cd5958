// A wait in a test only catches a hang: a busy machine may run a test many
// times slower than a quiet one, and a test must not fail for that. A child
// process is waited for without a bound (ctest's TIMEOUT of the test ends a
// hang); a wait that needs a bound of its own takes this one, far above what
// any load can need, so that in practice ctest's TIMEOUT comes first.
#pragma once

namespace testwait {

constexpr int kHangMs = 30 * 60 * 1000;

} // namespace testwait
