#include "imagetool/ImageReport.h"

#include <cstdarg>
#include <cstdio>

#include "link/Datagram.h"

namespace imagetool {
namespace {

// Text beyond 511 characters is cut, for instance with a very long path. The line end is added
// after formatting, so a cut line still ends properly and the format carries no newline of its
// own.
std::string Line(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer) + "\n";
}

void ReadHeader(const std::vector<uint8_t>& bytes, ImageInfo& info) {
    const uint8_t* header = bytes.data();
    info.year = image::ReadLe16(header + image::kYearOffset);
    info.month = header[image::kMonthOffset];
    info.day = header[image::kDayOffset];
    const char* text = reinterpret_cast<const char*>(header + image::kVersionOffset);
    size_t length = 0;
    while (length < image::kVersionSize && text[length] != '\0') ++length;
    // The text may fill all kVersionSize bytes without a NUL, hence the bounded search and the
    // explicit length.
    info.version.assign(text, length);
    info.kind = header[image::kKindOffset];
}

// Works out where each record starts from the lengths of the present entries before it. The caller
// has checked for kFixedOverhead bytes; in a file smaller than the trailer the subtraction would
// wrap.
void ReadEntries(const std::vector<uint8_t>& bytes, ImageInfo& info) {
    const uint64_t recordsEnd = bytes.size() - image::kCrcTrailerSize;
    uint64_t offset = image::kHeaderSize + image::kHeaderGap;
    for (int i = 0; i < image::kEntryCount; ++i) {
        EntryInfo& entry = info.entries[size_t(i)];
        entry.present = bytes[image::kEntriesOffset + image::kEntrySize * size_t(i)];
        entry.length = image::EntryLength(bytes.data(), i);
        entry.typeExpected = image::kExpectedType[i];
        // An absent entry takes no room in the file, even if its length is not zero, so the offset
        // stays put.
        if (entry.present != 1) continue;
        entry.recordOffset = offset;
        entry.recordInFile = offset < recordsEnd;
        if (entry.recordInFile) entry.typeFound = bytes[size_t(offset)];
        // A record is its type byte, its data and a gap: after a length of 10 the next one starts
        // 11 + kSegmentTrailerGap bytes further on. The 64-bit sum cannot wrap, even with every
        // length at UINT32_MAX.
        offset += uint64_t(entry.length) + 1 + image::kSegmentTrailerGap;
    }
}

std::string DescribeEntry(int index, const EntryInfo& entry) {
    if (entry.present != 1) {
        return Line("entry %d: absent (present 0x%02X), length %u", index, entry.present,
                    entry.length);
    }
    if (!entry.recordInFile) {
        return Line("entry %d: present, length %u, record at %llu is outside the file", index,
                    entry.length, (unsigned long long)entry.recordOffset);
    }
    return Line("entry %d: present, length %u, record at %llu, type 0x%02X (expected 0x%02X)%s",
                index, entry.length, (unsigned long long)entry.recordOffset, entry.typeFound,
                entry.typeExpected, entry.typeFound == entry.typeExpected ? "" : " WRONG");
}

uint16_t Crc16Of(const uint8_t* data, uint64_t size) {
    // UpdateCrc16 gets its length as an int32_t, so a large file goes in pieces of 1 GiB, each
    // continuing the CRC of the last. 2.5 GiB takes three calls; zero bytes take none and give 0.
    constexpr uint64_t kChunk = uint64_t(1) << 30;
    uint16_t crc = 0;
    for (uint64_t done = 0; done < size; done += kChunk) {
        crc = UpdateCrc16(crc, data + done, int32_t(size - done < kChunk ? size - done : kChunk));
    }
    return crc;
}

}  // namespace

ImageInfo InspectImage(const std::vector<uint8_t>& bytes) {
    ImageInfo info;
    info.fileSize = bytes.size();
    info.hasTrailer = bytes.size() >= image::kCrcTrailerSize;
    if (info.hasTrailer) {
        const size_t covered = bytes.size() - image::kCrcTrailerSize;
        info.computedCrc = Crc16Of(bytes.data(), covered);
        info.storedCrc = image::ReadLe16(bytes.data() + covered);
    }
    info.headerComplete = bytes.size() >= image::kFixedOverhead;
    if (!info.headerComplete) return info;
    ReadHeader(bytes, info);
    ReadEntries(bytes, info);
    return info;
}

// An old date alone is no fault, so such an image counts as accepted here.
bool VerdictAccepts(const ImageVerdict& verdict) {
    return verdict.fault == ImageFault::None;
}

std::string DescribeVerdict(const ImageVerdict& verdict) {
    if (VerdictAccepts(verdict)) {
        return verdict.oldDate ? "accepted once the date is confirmed (Cancel rejects it)"
                               : "accepted";
    }
    std::string text = "rejected: " + verdict.message;
    if (!verdict.detail.empty()) text += " (" + verdict.detail + ")";
    if (verdict.fault == ImageFault::OpenFailed) text += "; the program would end, exit code 1";
    if (verdict.fault == ImageFault::CrcMismatch) text += "; the program would end, exit code 0";
    return text;
}

std::string DescribeImage(const std::string& path, const ImageInfo& info,
                          const ImageVerdict& verdict) {
    // The path whole, however long: a fixed-size line would cut it.
    std::string out = "file: " + path + " (" + std::to_string(info.fileSize) + " bytes)\n";
    if (info.headerComplete) {
        out += Line("date: %04u-%02u-%02u", info.year, info.month, info.day);
        out += Line("version: %s", info.version.c_str());
        out += Line("kind: %u", info.kind);
        for (int i = 0; i < image::kEntryCount; ++i)
            out += DescribeEntry(i, info.entries[size_t(i)]);
    } else {
        out += "header: incomplete\n";
    }
    if (info.hasTrailer) {
        out += Line("crc: stored 0x%04X, computed 0x%04X%s", info.storedCrc, info.computedCrc,
                    info.storedCrc == info.computedCrc ? "" : " MISMATCH");
    } else {
        out += "crc: no trailer\n";
    }
    if (verdict.oldDate) {
        out += "old date: would ask for confirmation (" + verdict.dateText + ")\n";
    }
    if (!verdict.trace.empty()) out += "trace: " + verdict.trace + "\n";
    out += "validation: " + DescribeVerdict(verdict) + "\n";
    return out;
}

}  // namespace imagetool
