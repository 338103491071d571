#pragma once
// Reads an image file's layout for people: header fields, each entry with the type byte found
// in its record, and both CRCs. What validation says comes from CheckImageFile, not from here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ImageFormat.h"
#include "image/ImageVerify.h"

namespace imagetool {

struct EntryInfo {
    uint8_t present = 0;  // the header's byte; 1 means a record is in the file
    uint32_t length = 0;
    uint8_t typeExpected = 0;
    bool recordInFile = false;  // present, and the record's type byte lies before the trailer
    uint64_t recordOffset = 0;  // where the record starts, when present
    uint8_t typeFound = 0;      // when recordInFile
};

struct ImageInfo {
    uint64_t fileSize = 0;
    bool headerComplete = false;  // at least the 100 bytes of header, gap and trailer
    uint16_t year = 0;
    uint8_t month = 0, day = 0;
    std::string version;
    uint8_t kind = 0;
    std::array<EntryInfo, image::kEntryCount> entries{};
    bool hasTrailer = false;
    uint16_t storedCrc = 0, computedCrc = 0;
};

ImageInfo InspectImage(const std::vector<uint8_t>& bytes);

// The report `kr9300e-image info` prints.
std::string DescribeImage(const std::string& path, const ImageInfo& info,
                          const ImageVerdict& verdict);

// One line on what validation would do with the image.
std::string DescribeVerdict(const ImageVerdict& verdict);

// Whether validation accepts the image (possibly after the date question).
bool VerdictAccepts(const ImageVerdict& verdict);

}  // namespace imagetool
