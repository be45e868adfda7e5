// The floor the reader's speed is measured against: only inflating one part
// of a zip in process, with nothing done with the bytes. zlib streams it
// through a window of the size the reader streams with; libdeflate inflates
// it whole into one buffer, as the reader does for parts small enough.
#pragma once

#include <cstddef>
#include <string>

namespace velorin::bench {

// The unpacked size of `part` of the zip at `path`, inflated by zlib through
// a 256 KiB window. Throws std::runtime_error when it cannot.
std::size_t inflateStreamed(const std::string& path, const std::string& part);

// The same, inflated whole by libdeflate into one buffer.
std::size_t inflateWhole(const std::string& path, const std::string& part);

// Keeps this process, and the processes it starts from now on, on the
// processor core it runs on now, so that the floor and what is measured
// beside it run on the same core. The virtual cores of one machine need not
// be alike: on this project's 2-core machines one has run the same work up to
// twice as slowly as the other, so that a floor taken on one core and a read
// on the other gave ratios 1.4 times too high or too low. Returns the core's
// number, or -1 (and does nothing) where the system offers no such call.
int keepToOneCore();

}  // namespace velorin::bench
