#pragma once
// Builds firmware image files: the library behind kr9300e-image, used by tests, benchmarks and
// the demo to make their images.

#include <cstdint>
#include <string>
#include <vector>

namespace imagetool {

struct SegmentRecipe {
    int entry = 0;              // 0 to 8
    std::vector<uint8_t> data;  // the segment's data
    int type = -1;              // record type byte; -1: the entry's expected type
    uint8_t present = 1;        // header `present` byte; a record is written only for 1
    int64_t length = -1;        // header `length`; -1: data.size()
};

struct ImageRecipe {
    uint16_t year = 2009;
    uint8_t month = 3;
    uint8_t day = 24;
    std::string version = "1.01.03";  // at most 10 characters are stored
    uint8_t kind = 0;
    std::vector<SegmentRecipe> segments;  // any order; written in entry order
};

// The image file's bytes, CRC trailer included.
std::vector<uint8_t> BuildImage(const ImageRecipe& recipe);

// Recomputes the CRC trailer over everything before it (for hand-edited bytes).
void FixCrcTrailer(std::vector<uint8_t>& image);

// Pseudo-random sample segment data with the frame's flag and escape bytes in it (so that a
// transfer stuffs them), the same for the same size and seed.
std::vector<uint8_t> SampleBytes(size_t size, uint32_t seed);

// Writes bytes to a file; false when it cannot be written (with the system's reason).
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace imagetool
