#pragma once
// The files kr9300e-image reads: regular files only, and never more bytes than the caller
// allows, so that a folder, a device such as /dev/zero, a pipe or a huge file gets a one-line
// refusal instead of an endless read.

#include <cstdint>
#include <string>
#include <vector>

#include "common/ImageFormat.h"

namespace imagetool {

struct SizeLimit {
    uint64_t bytes;
    const char* what;  // for the refusal: "more than <what> (<bytes> bytes)"
};

// Nine present entries, each of the longest length a header can give.
inline constexpr SizeLimit kLargestImage = {
    image::kFixedOverhead +
        image::kEntryCount * (uint64_t(UINT32_MAX) + 1 + image::kSegmentTrailerGap),
    "the largest image the format describes"};
inline constexpr SizeLimit kLargestSegment = {UINT32_MAX, "the largest segment an image holds"};

enum class InputState {
    Readable,     // a regular file within the limit
    Unreachable,  // no such file, no permission to look, ...
    NotAFile,     // a folder, device, pipe or socket
    TooLarge,
};

// Looks at the file without opening it; `error` says what is wrong when it is not Readable.
InputState ExamineInput(const std::string& path, const SizeLimit& limit, std::string& error);

// The whole file, when it is Readable and can be read; false with the reason otherwise.
bool LoadFile(const std::string& path, const SizeLimit& limit, std::vector<uint8_t>& bytes,
              std::string& error);

}  // namespace imagetool
