// Fuzz target: the image validator on the bytes of an image file.
//
// fuzz_image_verify takes the input as the file. fuzz_image_verify_fixcrc (DLV_FUZZ_FIX_CRC)
// first writes the CRC trailer over the input's own bytes, so that mutations get past the CRC
// to the rules behind it. Byte 88 (reserved, never read by the validator) answers the date
// question: bit 0 set is Cancel.
//
// Contract: CheckImageBytes gives a verdict for any bytes, the one a plain reading of the
// format gives; InspectImage agrees with it; VerifyImageFile on the same bytes in a file returns
// what the verdict says, asks the date question when the verdict says so and shows the
// verdict's message. A CRC mismatch ends the process in VerifyImageFile, so that call is left
// out for such inputs (only the raw target meets them); a failed open cannot happen here.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/ImageFormat.h"
#include "common/MainWindow.h"
#include "image/ImageVerify.h"
#include "imagetool/ImageBuilder.h"
#include "imagetool/ImageReport.h"
#include "link/Datagram.h"
#include "support/ProcessState.h"
#include "support/RecordingWindow.h"

namespace {

constexpr size_t kDateAnswerOffset = 88;
constexpr char kFileErrorMessage[] = "file is error. please choose another file!";

// What the format's rules say of the bytes, worked out without the validator's code. The
// offsets are written out from the file layout rather than taken from ImageFormat.h, so that a
// wrong constant there shows.
struct Expectation {
    ImageFault fault = ImageFault::None;
    bool dateAsked = false;
    std::string dateText;
    // The header's entries disagree with how the transfer picks segments, which the validator
    // may refuse with the length message.
    bool transferMayDisagree = false;
};

bool OldDate(int year, int month, int day) {
    return year < 2005 || (year == 2005 && (month < 6 || (month == 6 && day < 20)));
}

ImageFault WalkRecords(const uint8_t* data, size_t size) {
    uint64_t offset = 98;
    for (int entry = 0; entry < 9; ++entry) {
        const uint8_t* field = data + 16 + 8 * entry;
        if (field[0] != 1) continue;
        if (offset >= size - 2) return ImageFault::WrongLength;  // no type byte before the trailer
        if (data[offset] != image::kExpectedType[entry]) return ImageFault::WrongType;
        offset += uint64_t(image::ReadLe32(field + 4)) + 3;
    }
    return offset + 2 == size ? ImageFault::None : ImageFault::WrongLength;
}

bool TransferMayDisagree(const uint8_t* data) {
    for (int entry = 0; entry < 9; ++entry) {
        const uint8_t* field = data + 16 + 8 * entry;
        const uint32_t length = image::ReadLe32(field + 4);
        if ((field[0] == 1) != (length != 0) || length > 0x7FFFFFFF) return true;
    }
    return false;
}

Expectation Expect(const std::vector<uint8_t>& bytes) {
    Expectation expected;
    const size_t size = bytes.size();
    const uint8_t* data = bytes.data();
    if (size < 2) {
        expected.fault = ImageFault::NoTrailer;
        return expected;
    }
    const uint16_t stored = uint16_t(data[size - 2] | data[size - 1] << 8);
    if (CalcCrc16Bitwise(data, int32_t(size - 2)) != stored) {
        expected.fault = ImageFault::CrcMismatch;
        return expected;
    }
    if (size < 100) {
        expected.fault = ImageFault::WrongLength;
        return expected;
    }
    if (data[15] == 3 && data[16 + 8 * 2] == 1) {
        expected.fault = ImageFault::Rrload;
        return expected;
    }
    const int year = data[0] | data[1] << 8, month = data[2], day = data[3];
    expected.dateAsked = OldDate(year, month, day);
    if (expected.dateAsked) {
        char text[64];
        std::snprintf(text, sizeof text, "版本时间%d年%d月%d日", year, month, day);
        expected.dateText = text;
    }
    expected.fault = WalkRecords(data, size);
    expected.transferMayDisagree = TransferMayDisagree(data);
    return expected;
}

void CheckVerdict(const ImageVerdict& verdict, const Expectation& expected) {
    if (expected.fault == ImageFault::None && expected.transferMayDisagree) {
        FUZZ_REQUIRE(verdict.fault == ImageFault::None || verdict.fault == ImageFault::WrongLength);
    } else {
        FUZZ_REQUIRE(verdict.fault == expected.fault);
    }
    FUZZ_REQUIRE(verdict.oldDate == expected.dateAsked);
    FUZZ_REQUIRE(verdict.dateText == expected.dateText);
    FUZZ_REQUIRE(verdict.fault == ImageFault::None || !verdict.message.empty());
}

void CheckInspection(const std::vector<uint8_t>& bytes, const ImageVerdict& verdict) {
    const imagetool::ImageInfo info = imagetool::InspectImage(bytes);
    FUZZ_REQUIRE(info.fileSize == bytes.size());
    FUZZ_REQUIRE(info.hasTrailer == verdict.crcChecked);
    if (info.hasTrailer) {
        FUZZ_REQUIRE(info.storedCrc == verdict.storedCrc);
        FUZZ_REQUIRE(info.computedCrc == verdict.computedCrc);
    }
    FUZZ_REQUIRE(info.headerComplete == (bytes.size() >= image::kFixedOverhead));
    if (info.headerComplete) {
        FUZZ_REQUIRE(info.kind == bytes[image::kKindOffset]);
        FUZZ_REQUIRE(info.version.size() < image::kVersionSize + 1);
        for (const imagetool::EntryInfo& entry : info.entries) {
            // A type byte is only read before the trailer.
            FUZZ_REQUIRE(!entry.recordInFile || entry.recordOffset < bytes.size() - 2);
        }
    }
    FUZZ_REQUIRE(imagetool::VerdictAccepts(verdict) == (verdict.fault == ImageFault::None));
    FUZZ_REQUIRE(!imagetool::DescribeImage("fuzz", info, verdict).empty());
    FUZZ_REQUIRE(!imagetool::DescribeVerdict(verdict).empty());
}

// VerifyImageFile on the bytes in a file, with a recorder as the main window.
void CheckFileValidation(const std::vector<uint8_t>& bytes, const ImageVerdict& verdict) {
    static fuzz::ScratchFolder folder;
    static const std::string path = folder.File("image");
    FUZZ_REQUIRE(fuzz::WriteBytes(path, bytes.data(), bytes.size()));

    const bool cancel = bytes.size() > kDateAnswerOffset && (bytes[kDateAnswerOffset] & 1) != 0;
    RecordingWindow window;
    window.QueueDateAnswer(!cancel);
    SetMainWindow(&window);
    const int result = VerifyImageFile(path);
    SetMainWindow(nullptr);

    const bool cancelled = verdict.oldDate && cancel;
    const bool accepted = verdict.fault == ImageFault::None && !cancelled;
    FUZZ_REQUIRE(result == (accepted ? 1 : 0));

    const auto questions = window.EventsOf(WindowEvent::Kind::DateQuestion);
    FUZZ_REQUIRE(questions.size() == (verdict.oldDate ? 1u : 0u));
    if (verdict.oldDate) FUZZ_REQUIRE(questions[0].text == verdict.dateText);

    const auto boxes = window.EventsOf(WindowEvent::Kind::StandardBox);
    FUZZ_REQUIRE(boxes.size() == (accepted ? 0u : 1u));
    if (!accepted) {
        FUZZ_REQUIRE(boxes[0].text == (cancelled ? kFileErrorMessage : verdict.message));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProcessState();
    std::vector<uint8_t> bytes(data, data + size);
#ifdef DLV_FUZZ_FIX_CRC
    imagetool::FixCrcTrailer(bytes);
#endif
    const ImageVerdict verdict = CheckImageBytes(bytes.data(), bytes.size());
    CheckVerdict(verdict, Expect(bytes));
    CheckInspection(bytes, verdict);
    if (verdict.fault != ImageFault::CrcMismatch) CheckFileValidation(bytes, verdict);
    return 0;
}
