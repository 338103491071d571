#pragma once
// A plain reading of the flash configuration format, for the configuration fuzz targets to
// hold the parser against: what one line does to the settings, and how a file splits into
// lines. Written from the format's rules, not from the parser's code; where the format leaves
// a line open (no carriage return, an overlong token, no "x", an unended value), the parser
// skips it, and so does this model.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/TransferSettings.h"

namespace fuzz {

struct Settings {
    SegmentAddresses addresses;
    uint32_t payloadSize;

    static Settings Current() { return {SegmentAddressTable.Snapshot(), g_nPayloadSize.load()}; }
    bool operator==(const Settings& other) const {
        if (payloadSize != other.payloadSize) return false;
        for (int i = 0; i < kSegmentCount; ++i) {
            if (addresses[size_t(i)].dwLoadAddr != other.addresses[size_t(i)].dwLoadAddr ||
                addresses[size_t(i)].dwRunAddr != other.addresses[size_t(i)].dwRunAddr) {
                return false;
            }
        }
        return true;
    }
};

namespace model {

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digits after "0x" as strtol with base 16 reads "0x" + digits, capped at 0x7FFFFFFF.
inline uint32_t HexValue(const std::string& digits) {
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) break;
        value = value * 16 + uint64_t(digit);
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return uint32_t(value);
}

inline void Apply(const std::string& key, uint32_t value, Settings& settings) {
    struct Address {
        const char* key;
        int entry;
        bool run;
    };
    static const Address kAddresses[] = {
        {"ADDR_BEGIN_FILESYS", 0, false}, {"ADDR_BEGIN_KERNEL", 1, false},
        {"ADDR_BEGIN_PHYL1", 4, false},   {"ADDR_BEGIN_NEW1", 7, false},
        {"ADDR_BEGIN_NEW2", 8, false},    {"ADDR_RUNTIME_KERNEL", 1, true},
        {"ADDR_RUNTIME_PHYL1", 4, true},
    };
    for (const Address& address : kAddresses) {
        if (key != address.key) continue;
        SegmentAddress& entry = settings.addresses[size_t(address.entry)];
        (address.run ? entry.dwRunAddr : entry.dwLoadAddr) = value;
    }
    // The transfer's buffers bound the payload size; other values keep the one in force.
    if (key == "SIZE_PAYLOAD_DATAGRAM" && value >= 1 && value <= kMaxPayloadSize) {
        settings.payloadSize = value;
    }
}

// One line as read (no line feed); returns what ParseConfigLine must return.
inline int ParseLine(const std::string& raw, Settings& settings) {
    const std::string line(raw.c_str());  // a NUL ends the text
    if (line.size() < 5 || line[0] == ';') return 0;
    if (line.find('\r') == std::string::npos) return 0;
    const size_t keyEnd = std::min(line.find_first_of(" =\r"), line.size());
    if (keyEnd > 49) return 0;
    const size_t x = line.find_first_of("xX", keyEnd);
    if (x == std::string::npos) return 0;
    const size_t valueEnd = line.find_first_of(" \r", x + 1);
    if (valueEnd == std::string::npos || valueEnd - (x + 1) > 47) return 0;
    Apply(line.substr(0, keyEnd), HexValue(line.substr(x + 1, valueEnd - (x + 1))), settings);
    return 1;
}

// The lines a file gives when read line by line: split at line feeds, which are dropped; a
// last line without one counts; a final line feed starts no empty line.
inline std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        const size_t lf = content.find('\n', start);
        const size_t end = lf == std::string::npos ? content.size() : lf;
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace model
}  // namespace fuzz
