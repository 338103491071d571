#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Checks an image before any download: CRC trailer, rrload rule, build date (asking the user
// about an old one), type bytes, length. 1: accepted, 0: rejected with its message. Ends the
// process when the file cannot be opened (exit code 1) or its CRC does not match (exit code 0).
int VerifyImageFile(const std::string& path);

// Why VerifyImageFile rejected an image (when it returned 0).
enum class ImageRejection {
    Faulty,        // the file is not a usable image
    DateDeclined,  // the file is sound, but the user declined its old build date
};
// VerifyImageFile, telling in `why` the reason of a rejection.
int VerifyImageFile(const std::string& path, ImageRejection& why);

// The checks of VerifyImageFile without its effects, so that the image tool and the validator
// cannot disagree. Faults are listed in the order the checks run.
enum class ImageFault {
    None,         // accepted, once the date question (if any) is answered OK
    OpenFailed,   // the file cannot be opened
    NoMemory,     // no block for the whole file
    ReadFailed,   // a read failed or came up short
    NoTrailer,    // fewer than 2 bytes: no CRC trailer
    CrcMismatch,  // stored and computed CRC differ
    Rrload,       // kind 3 with entry 2 present
    WrongType,    // a record's type byte is not its entry's
    WrongLength,  // the header's records and the file's length disagree
};

struct ImageVerdict {
    ImageFault fault = ImageFault::None;
    std::string trace;    // the fault's trace line; empty where it has none
    std::string message;  // the fault's message box text
    std::string detail;   // what exactly is wrong, for people reading the image tool's output
    // Set when the date rule was reached and the build date needs the user's confirmation;
    // the date rule comes after the rrload rule and before the type and length checks.
    bool oldDate = false;
    std::string dateText;  // the date question, e.g. 版本时间2005年6月19日
    bool crcChecked = false;
    uint16_t storedCrc = 0, computedCrc = 0;
    uint64_t fileSize = 0;  // CheckImageFile's: the file's size once it could be asked
};

ImageVerdict CheckImageBytes(const uint8_t* data, size_t size);
// Reads the file into one block of its size, checks it and releases the block.
ImageVerdict CheckImageFile(const std::string& path);
