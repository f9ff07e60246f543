#pragma once
// What the fuzz targets share: a scratch folder of their own and a loud failure.
#include <filesystem>

namespace fuzzing {

// A folder under $TMPDIR (or /tmp) made once per process and removed at its normal exit.
const std::filesystem::path& scratchFolder();

// Aborts with the message when a property the code promises does not hold, so the fuzzer
// keeps the input as a crash.
void require(bool holds, const char* message);

} // namespace fuzzing
