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

}  // namespace velorin::bench
