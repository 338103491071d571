#include "image/ImageVerify.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "common/ControlIds.h"
#include "common/FailureLabels.h"
#include "common/ImageFormat.h"
#include "common/MainWindow.h"
#include "common/UpgradeFacts.h"
#include "link/Datagram.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace {

constexpr char kReadOkTrace[] = "read file OK!\n";
constexpr char kDateCancelledTrace[] = "version information of file is not correct.";
constexpr char kFileErrorMessage[] = "file is error. please choose another file!";
constexpr char kDateQuestionFormat[] = "版本时间%d年%d月%d日";

struct FaultText {
    const char* trace;
    const char* message;
};

// NoTrailer and WrongLength give the user the same text; only the verdict's detail tells them
// apart.
FaultText TextOf(ImageFault fault) {
    constexpr FaultText kLength = {"文件长度有误！请重新选择文件",
                                   "file length is error. please choose another file!"};
    switch (fault) {
        case ImageFault::None:
            return {"", ""};
        case ImageFault::OpenFailed:
            return {"", "打开升级文件失败!"};
        case ImageFault::NoMemory:
            return {"", "memory malloc error!"};
        case ImageFault::ReadFailed:
            return {"read file error!", kFileErrorMessage};
        case ImageFault::NoTrailer:
            return kLength;
        case ImageFault::CrcMismatch:
            return {"经CRC检测，为错误文件。请重选文件！", "烧录文件CRC检测错误!"};
        case ImageFault::Rrload:
            return {"文件非法：包含有不合法的数据段rrload!", kFileErrorMessage};
        case ImageFault::WrongType:
            return {"文件数据类型有误！请重选文件。",
                    "file type is error. please choose another file!"};
        case ImageFault::WrongLength:
            return kLength;
    }
    return {"", ""};
}

// Takes the verdict by value and changes only the fault and its texts, so CRC values and date
// findings from earlier checks survive in the result.
ImageVerdict Fail(ImageVerdict verdict, ImageFault fault, const std::string& detail) {
    const FaultText text = TextOf(fault);
    verdict.fault = fault;
    verdict.trace = text.trace;
    verdict.message = text.message;
    verdict.detail = detail;
    return verdict;
}

// Text beyond 255 characters is cut off, since vsnprintf stops at the buffer's size.
std::string Format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// CalcCrc16 counts in 32 bits; a file may be larger.
uint16_t Crc16Of(const uint8_t* data, size_t size) {
    // 2^30 bytes fit the int32_t count, and feeding each result into the next call makes the
    // pieces count as one run. A file of 2.5 GiB takes three calls: 1 GiB, 1 GiB and 0.5 GiB.
    constexpr size_t kChunk = size_t(1) << 30;
    uint16_t crc = 0;
    for (size_t done = 0; done < size; done += kChunk) {
        const size_t chunk = size - done < kChunk ? size - done : kChunk;
        crc = UpdateCrc16(crc, data + done, int32_t(chunk));
    }
    return crc;
}

// Compares year, then month, then day, going on only when the earlier parts are equal. The oldest
// accepted date itself is not old.
bool DateIsOld(int year, int month, int day) {
    if (year != image::kOldestYear) return year < image::kOldestYear;
    if (month != image::kOldestMonth) return month < image::kOldestMonth;
    return day < image::kOldestDay;
}

// An old date is a question for the user, not a fault, so the fault stays unset and the later
// checks still run. The header must be complete before this is called.
void CheckDate(const uint8_t* header, ImageVerdict& verdict) {
    const int year = image::ReadLe16(header + image::kYearOffset);
    const int month = header[image::kMonthOffset];
    const int day = header[image::kDayOffset];
    verdict.oldDate = DateIsOld(year, month, day);
    if (verdict.oldDate) verdict.dateText = Format(kDateQuestionFormat, year, month, day);
}

// Walks the records of the present entries from offset 98 on, never looking past the last
// byte before the trailer. Returns the offset just after the last record, or 0 on a fault.
uint64_t CheckRecords(const uint8_t* data, size_t size, ImageVerdict& verdict) {
    // Cannot wrap below zero, because CheckImageBytes has already refused anything shorter than
    // header, gap and trailer.
    const uint64_t recordsEnd = size - image::kCrcTrailerSize;
    uint64_t offset = image::kHeaderSize + image::kHeaderGap;
    for (int entry = 0; entry < image::kEntryCount; ++entry) {
        // An absent entry has no record in the file, so the offset stays where it is.
        if (!image::EntryPresent(data, entry)) continue;
        const uint64_t length = image::EntryLength(data, entry);
        // Must come before the type byte is read, as the previous record may have ended exactly at
        // the trailer.
        if (offset >= recordsEnd) {
            verdict = Fail(verdict, ImageFault::WrongLength,
                           Format("entry %d: its record would start at offset %llu, in or past "
                                  "the trailer",
                                  entry, (unsigned long long)offset));
            return 0;
        }
        const uint8_t type = data[offset];
        if (type != image::kExpectedType[entry]) {
            verdict =
                Fail(verdict, ImageFault::WrongType,
                     Format("entry %d: type byte 0x%02X at offset %llu, expected 0x%02X", entry,
                            type, (unsigned long long)offset, image::kExpectedType[entry]));
            return 0;
        }
        // A record is a type byte, the data and a closing gap. With length 10 at offset 98, the
        // type byte is at 98, the data at 99 to 108, and the gap starts at 109. The sum is made in
        // 64 bits so that a huge length cannot wrap and pass the next test.
        const uint64_t end = offset + 1 + length + image::kSegmentTrailerGap;
        // Ending exactly at the trailer is allowed; that is where the last record of a well-formed
        // image stops.
        if (end > recordsEnd) {
            verdict = Fail(verdict, ImageFault::WrongLength,
                           Format("entry %d: record of %llu data bytes at offset %llu reaches "
                                  "past the trailer",
                                  entry, (unsigned long long)length, (unsigned long long)offset));
            return 0;
        }
        offset = end;
    }
    // With no entry present this is still the starting offset, which is above 0, so 0 remains free
    // to mean a fault.
    return offset;
}

// The transfer sends an entry when its length, read as a signed 32-bit number, is above 0,
// and reads the file record after record without looking at `present`. An image on which
// the two readers disagree would put the wrong bytes on the card.
bool CheckTransferAgreement(const uint8_t* header, ImageVerdict& verdict) {
    bool zeroLengthRecordBefore = false;
    for (int entry = 0; entry < image::kEntryCount; ++entry) {
        const uint32_t length = image::EntryLength(header, entry);
        std::string detail;
        if (!image::EntryPresent(header, entry) && length != 0) {
            detail = Format(
                "entry %d is absent but its length is %u: the transfer would send "
                "data the file does not hold for it",
                entry, length);
        } else if (length > uint32_t(INT32_MAX)) {
            // From 0x80000000 on, the length is negative as a signed 32-bit number, so the
            // transfer would skip the entry although its record is in the file.
            detail = Format("entry %d: length %u is beyond what the transfer sends", entry, length);
        } else if (length > 0 && zeroLengthRecordBefore) {
            detail = Format(
                "entry %d follows a present entry of length 0, whose record the "
                "transfer would read as this one's",
                entry);
        }
        if (!detail.empty()) {
            verdict = Fail(verdict, ImageFault::WrongLength, detail);
            return false;
        }
        // Set only after the entry's own tests, so an empty record is harmless unless an entry
        // with data follows. If entry 0 is present with length 0 and entry 1 has length 10, the
        // transfer skips entry 0 but not its bytes, and starts entry 1 at entry 0's type byte.
        if (image::EntryPresent(header, entry) && length == 0) zeroLengthRecordBefore = true;
    }
    return true;
}

// CheckRecords has shown that the records fit; the exact sum here also refuses surplus bytes
// between the last record and the trailer. Lengths of absent entries do not count towards it and
// are left to CheckTransferAgreement.
void CheckLength(const uint8_t* header, size_t size, ImageVerdict& verdict) {
    uint64_t expected = image::kFixedOverhead;
    for (int entry = 0; entry < image::kEntryCount; ++entry) {
        if (image::EntryPresent(header, entry)) {
            expected += uint64_t(image::EntryLength(header, entry)) + 1 + image::kSegmentTrailerGap;
        }
    }
    if (expected != size) {
        verdict = Fail(verdict, ImageFault::WrongLength,
                       Format("the header describes %llu bytes, the file has %zu",
                              (unsigned long long)expected, size));
        return;
    }
    CheckTransferAgreement(header, verdict);
}

// The block comes from malloc, so it has to go back through free rather than delete.
struct FreeDeleter {
    void operator()(uint8_t* block) const { std::free(block); }
};

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives the null of a
// failed open.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A read may return less than asked for, so it continues from where the last one stopped. Zero
// bytes means an error or the end of the file, the latter when the file became shorter after its
// size was taken.
bool ReadAll(std::FILE* file, uint8_t* block, size_t size, std::string& error) {
    size_t done = 0;
    while (done < size) {
        const size_t got = std::fread(block + done, 1, size - done, file);
        if (got == 0) {
            error = std::ferror(file) ? std::strerror(errno) : "the file ended early";
            return false;
        }
        done += got;
    }
    return true;
}

// The trace carries the reason, which the message box does not.
ImageVerdict ReadFailure(const std::string& error) {
    ImageVerdict verdict = Fail(ImageVerdict(), ImageFault::ReadFailed, error);
    verdict.trace += " " + error;
    return verdict;
}

int Reject(const ImageVerdict& verdict) {
    ReportOutcome(UpgradeOutcome::ImageUnreadable);
    if (!verdict.trace.empty()) platform::Trace(verdict.trace);
    StandardMessageBox(verdict.message);
    return 0;
}

}  // namespace

ImageVerdict CheckImageBytes(const uint8_t* data, size_t size) {
    ImageVerdict verdict;
    if (size < image::kCrcTrailerSize) {
        return Fail(verdict, ImageFault::NoTrailer, Format("%zu bytes: no CRC trailer", size));
    }
    const size_t covered = size - image::kCrcTrailerSize;
    // The two CRC fields mean something only once this is set; until then their zeros are just
    // defaults.
    verdict.crcChecked = true;
    verdict.computedCrc = Crc16Of(data, covered);
    verdict.storedCrc = image::ReadLe16(data + covered);
    if (verdict.storedCrc != verdict.computedCrc) {
        return Fail(
            verdict, ImageFault::CrcMismatch,
            Format("stored CRC 0x%04X, computed 0x%04X", verdict.storedCrc, verdict.computedCrc));
    }
    // A matching CRC says nothing about the size, so this has to hold before any header field is
    // read below.
    if (size < image::kFixedOverhead) {
        return Fail(verdict, ImageFault::WrongLength,
                    Format("%zu bytes: shorter than header, gap and trailer (%zu)", size,
                           image::kFixedOverhead));
    }
    if (data[image::kKindOffset] == image::kKindWithoutRrload &&
        image::EntryPresent(data, image::kRrloadEntry)) {
        return Fail(verdict, ImageFault::Rrload, "kind 3 with entry 2 (rrload) present");
    }
    // Runs before the record checks so that the verdict carries the date question even when a type
    // or length fault follows.
    CheckDate(data, verdict);
    if (CheckRecords(data, size, verdict) == 0) return verdict;
    CheckLength(data, size, verdict);
    return verdict;
}

ImageVerdict CheckImageFile(const std::string& path) {
    // Binary mode: a text-mode read would stop at 0x1A on some systems.
    const FileHandle file(platform::OpenFile(path, "rb"));
    if (!file) return Fail(ImageVerdict(), ImageFault::OpenFailed, std::strerror(errno));
    // A folder opens for reading on Linux; its size query fails and rejects it as unreadable.
    std::error_code sizeError;
    const uintmax_t fileSize = platform::FileSize(path, sizeError);
    if (sizeError) return ReadFailure(sizeError.message());
    const size_t size = size_t(fileSize);
    if (size != fileSize) {
        return Fail(ImageVerdict(), ImageFault::NoMemory,
                    Format("%llu bytes not available", (unsigned long long)fileSize));
    }
    ImageVerdict verdict;
    if (size < image::kCrcTrailerSize) {
        verdict = CheckImageBytes(nullptr, size);
        verdict.fileSize = size;
        return verdict;
    }

    const std::unique_ptr<uint8_t, FreeDeleter> block(static_cast<uint8_t*>(std::malloc(size)));
    if (!block) {
        return Fail(ImageVerdict(), ImageFault::NoMemory, Format("%zu bytes not available", size));
    }
    std::string error;
    if (!ReadAll(file.get(), block.get(), size, error)) return ReadFailure(error);
    verdict = CheckImageBytes(block.get(), size);
    verdict.fileSize = size;
    return verdict;
}

int VerifyImageFile(const std::string& path) {
    ImageRejection why = ImageRejection::Faulty;
    return VerifyImageFile(path, why);
}

int VerifyImageFile(const std::string& path, ImageRejection& why) {
    why = ImageRejection::Faulty;
    if (path.empty()) {
        ReportOutcome(UpgradeOutcome::ImageMissing);
        return 0;
    }
    const ImageVerdict verdict = CheckImageFile(path);
    ReportImageChecked(path, verdict.fileSize, verdict.crcChecked, verdict.computedCrc);
    switch (verdict.fault) {
        case ImageFault::OpenFailed:
            ReportOutcome(UpgradeOutcome::ImageUnreadable);
            SetMainWindowText(IDC_MAIN_LABEL, kLabelImageUnreadable);
            StandardMessageBox(verdict.message);
            platform::ExitProcess(1);
        case ImageFault::NoMemory:
            ReportOutcome(UpgradeOutcome::ImageUnreadable);
            StandardMessageBox(verdict.message);
            return 0;
        case ImageFault::CrcMismatch:
            ReportOutcome(UpgradeOutcome::ImageCrcError);
            platform::Trace(verdict.trace);
            SetMainWindowText(IDC_MAIN_LABEL, kLabelImageRejected);
            StandardMessageBox(verdict.message);
            platform::ExitProcess(0);
        case ImageFault::ReadFailed:
        case ImageFault::NoTrailer:
            return Reject(verdict);
        default:
            break;
    }
    platform::Trace(kReadOkTrace);
    if (verdict.fault == ImageFault::Rrload) return Reject(verdict);
    if (verdict.oldDate && !AskImageDate(verdict.dateText)) {
        ReportOutcome(UpgradeOutcome::DateDeclined);
        platform::Trace(kDateCancelledTrace);
        why = ImageRejection::DateDeclined;
        StandardMessageBox(kFileErrorMessage);
        return 0;
    }
    if (verdict.fault != ImageFault::None) return Reject(verdict);
    return 1;
}
