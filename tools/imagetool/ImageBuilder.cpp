#include "imagetool/ImageBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "common/ImageFormat.h"
#include "link/Datagram.h"
#include "platform/Files.h"

namespace imagetool {
namespace {

// Low byte first: 0x1234 is stored as 34 12. The caller provides room for both bytes.
void PutLe16(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void PutLe32(uint8_t* p, uint32_t value) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(value >> (8 * k));
}

std::vector<uint8_t> BuildHeader(const ImageRecipe& recipe,
                                 const std::map<int, const SegmentRecipe*>& byEntry) {
    std::vector<uint8_t> header(image::kHeaderSize, 0);
    PutLe16(&header[image::kYearOffset], recipe.year);
    header[image::kMonthOffset] = recipe.month;
    header[image::kDayOffset] = recipe.day;
    // The last of the 11 bytes stays 0: the text is NUL-terminated.
    const size_t versionLength = std::min(recipe.version.size(), image::kVersionSize - 1);
    std::copy_n(recipe.version.begin(), versionLength, header.begin() + image::kVersionOffset);
    header[image::kKindOffset] = recipe.kind;
    for (const auto& [entry, segment] : byEntry) {
        // The entry number is used as an index unchecked; BuildImage has already dropped those out
        // of range.
        uint8_t* field = &header[image::kEntriesOffset + image::kEntrySize * size_t(entry)];
        field[image::kEntryPresentOffset] = segment->present;
        const int64_t length =
            segment->length >= 0 ? segment->length : int64_t(segment->data.size());
        PutLe32(field + image::kEntryLengthOffset, uint32_t(length));
    }
    return header;
}

}  // namespace

std::vector<uint8_t> BuildImage(const ImageRecipe& recipe) {
    std::map<int, const SegmentRecipe*> byEntry;  // entry order; a later recipe replaces an earlier
    for (const SegmentRecipe& segment : recipe.segments) {
        // Segments with an entry out of range are left out silently. The map points into `recipe`,
        // so it is valid only as long as the recipe is.
        if (segment.entry >= 0 && segment.entry < image::kEntryCount)
            byEntry[segment.entry] = &segment;
    }
    std::vector<uint8_t> bytes = BuildHeader(recipe, byEntry);
    bytes.resize(bytes.size() + image::kHeaderGap, 0);
    for (const auto& [entry, segment] : byEntry) {
        // Any other present value leaves the segment without a record, though its header entry
        // still carries that value and the length.
        if (segment->present != 1) continue;
        const int type = segment->type >= 0 ? segment->type : image::kExpectedType[entry];
        bytes.push_back(uint8_t(type));
        bytes.insert(bytes.end(), segment->data.begin(), segment->data.end());
        bytes.resize(bytes.size() + image::kSegmentTrailerGap, 0);
    }
    // The trailer's room must exist before the call, which takes the last bytes of the buffer as
    // the trailer.
    bytes.resize(bytes.size() + image::kCrcTrailerSize, 0);
    FixCrcTrailer(bytes);
    return bytes;
}

void FixCrcTrailer(std::vector<uint8_t>& image) {
    if (image.size() < image::kCrcTrailerSize) return;
    // The old trailer is not part of the sum, so repeated calls give the same result. A buffer too
    // short for a trailer is left as it is.
    const size_t covered = image.size() - image::kCrcTrailerSize;
    const uint16_t crc = CalcCrc16(image.data(), int32_t(covered));
    PutLe16(&image[covered], crc);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string ignored;
    return WriteFile(path, bytes, ignored);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    FILE* file = platform::OpenFile(path, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // An empty file is written by opening it alone: fwrite must not get a null buffer.
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) error = std::strerror(written ? errno : writeErrno);
    return written && closed;
}

std::vector<uint8_t> SampleBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence the same everywhere. Seed
        // 0 gives state 1013904223, whose top byte is 60.
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    constexpr size_t kFlagSpacing = 97;
    // Overwrites a pair at 0, 97, 194 and so on. The bound keeps the second byte inside: 98 bytes
    // get one pair, 99 get two, and sizes 0 and 1 none.
    for (size_t i = 0; i + 1 < size; i += kFlagSpacing) {
        bytes[i] = 0x7E;
        bytes[i + 1] = 0x7D;
    }
    return bytes;
}

}  // namespace imagetool
