#include "image/FlashConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/CardInterface.h"
#include "common/SharedState.h"
#include "common/UpgradeFacts.h"
#include "link/TransferSettings.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace {

// The reply is worked on in a copy of this size, so at most 19 characters of it count.
constexpr size_t kReplyWorkBufferSize = 20;
// Each token is built in a buffer of this size: a key of at most 49 characters, and "0x",
// at most 47 value characters and the NUL.
constexpr size_t kTokenBufferSize = 50;
constexpr size_t kMaxKeyLength = kTokenBufferSize - 1;
constexpr size_t kMaxValueDigits = kTokenBufferSize - 3;
// Shorter lines (the carriage return counts) carry no setting.
constexpr size_t kMinLineLength = 5;
constexpr long kMaxConfigValue = 0x7FFFFFFF;

constexpr const char* kDataFileNames[] = {"sumsang.cfg", "hynix.cfg", "datafile_s", "datafile_h"};
constexpr int kDataFileKinds = int(sizeof kDataFileNames / sizeof kDataFileNames[0]);

enum class ConfigTarget { LoadAddr, RunAddr, PayloadSize, Nothing };

struct ConfigKey {
    const char* name;
    ConfigTarget target;
    int entry;  // segment entry for the addresses
};

constexpr ConfigKey kConfigKeys[] = {
    {"ADDR_BEGIN_FILESYS", ConfigTarget::LoadAddr, 0},
    {"ADDR_BEGIN_KERNEL", ConfigTarget::LoadAddr, 1},
    {"ADDR_BEGIN_PHYL1", ConfigTarget::LoadAddr, 4},
    {"ADDR_BEGIN_NEW1", ConfigTarget::LoadAddr, 7},
    {"ADDR_BEGIN_NEW2", ConfigTarget::LoadAddr, 8},
    {"ADDR_RUNTIME_KERNEL", ConfigTarget::RunAddr, 1},
    {"ADDR_RUNTIME_PHYL1", ConfigTarget::RunAddr, 4},
    {"SIZE_PAYLOAD_DATAGRAM", ConfigTarget::PayloadSize, 0},
    {"HARDWARE_VERSION", ConfigTarget::Nothing, 0},
};

const ConfigKey* FindConfigKey(const char* key) {
    for (const ConfigKey& candidate : kConfigKeys) {
        if (std::strcmp(candidate.name, key) == 0) return &candidate;
    }
    return nullptr;
}

// strtol with base 16, capped at what a signed 32-bit value holds.
uint32_t ConvertConfigValue(const char* value) {
    long number = std::strtol(value, nullptr, 16);
    if (number > kMaxConfigValue) number = kMaxConfigValue;  // a 32-bit long saturates there itself
    return uint32_t(number);
}

void SetPayloadSize(uint32_t size) {
    if (size == 0 || size > kMaxPayloadSize) {
        // The transfer's buffers hold at most kMaxPayloadSize bytes per datagram.
        char line[160];
        std::snprintf(line, sizeof line,
                      "SIZE_PAYLOAD_DATAGRAM 0x%X refused (allowed 0x1 to 0x%X), keeping 0x%X",
                      unsigned(size), unsigned(kMaxPayloadSize), unsigned(g_nPayloadSize.load()));
        platform::Trace(line);
        return;
    }
    g_nPayloadSize.store(size);
}

// Index of the first of `stops` in line[from, end), or `end` when there is none.
size_t FindFirstOf(const char* line, size_t from, size_t end, const char* stops) {
    for (size_t i = from; i < end; ++i) {
        if (std::strchr(stops, line[i]) != nullptr) return i;
    }
    return end;
}

// The lines of a file as CStdioFile::ReadString gives them: split at LF only, the LF
// dropped, a last line without LF included, no empty line after a final LF.
class ConfigFileReader {
  public:
    // Binary mode: the carriage returns are part of each line.
    explicit ConfigFileReader(const std::string& path) : m_file(platform::OpenFile(path, "rb")) {}
    ~ConfigFileReader() {
        if (m_file != nullptr) std::fclose(m_file);
    }
    ConfigFileReader(const ConfigFileReader&) = delete;
    ConfigFileReader& operator=(const ConfigFileReader&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    bool NextLine(std::string& line) {
        line.clear();
        int c;
        while ((c = std::getc(m_file)) != EOF) {
            if (c == '\n') return true;
            line += char(c);
        }
        return !line.empty() && !Failed();
    }
    // Whether the reading stopped on an error rather than at the end of the file.
    bool Failed() const { return std::ferror(m_file) != 0; }

  private:
    std::FILE* m_file;
};

// One line with every value a configuration file can set, as it now stands: an empty or wrong
// file shows in the trace.
void TraceSettingsInForce(const std::string& path) {
    const SegmentAddresses addresses = SegmentAddressTable.Snapshot();
    std::string line = "configuration in force from " + path + ":";
    for (const ConfigKey& key : kConfigKeys) {
        uint32_t value = 0;
        switch (key.target) {
            case ConfigTarget::LoadAddr:
                value = addresses[key.entry].dwLoadAddr;
                break;
            case ConfigTarget::RunAddr:
                value = addresses[key.entry].dwRunAddr;
                break;
            case ConfigTarget::PayloadSize:
                value = g_nPayloadSize.load();
                break;
            case ConfigTarget::Nothing:
                continue;
        }
        char item[64];
        std::snprintf(item, sizeof item, " %s=0x%08X", key.name, unsigned(value));
        line += item;
    }
    platform::Trace(line);
}

}  // namespace

void GetDataFilePath(std::string& path, int kind) {
    if (kind < 0 || kind >= kDataFileKinds) return;
    path = platform::DataDir() + platform::PathSeparator() + kDataFileNames[kind];
}

int CFlashConfig::LoadForVersion(const char* reply, char* version) {
    if (reply == nullptr) return 0;

    // A longer reply is cut to what the working buffer holds.
    char work[kReplyWorkBufferSize];
    std::snprintf(work, sizeof work, "%s", reply);

    char* text = std::strchr(work, ':');
    text = text != nullptr ? text + 1 : work;
    if (char* cr = std::strchr(text, '\r')) *cr = '\0';
    std::snprintf(version, kVersionBufferSize, "%s", text);

    int configType;
    if (std::strcmp(text, card::kVersionSamsung) == 0) {
        configType = kPathSumsangCfg;
    } else if (std::strcmp(text, card::kVersionHynix) == 0) {
        configType = kPathHynixCfg;
    } else {
        return 0;
    }

    std::string path;
    GetDataFilePath(path, configType);
    ReportConfiguration(path);
    ConfigFileReader reader(path);
    if (!reader.IsOpen()) {
        platform::Trace("cannot open " + path + ": " + std::strerror(errno));
        return 0;
    }
    std::string line;
    while (reader.NextLine(line)) ParseConfigLine(line);
    if (reader.Failed()) {
        platform::Trace("cannot read " + path + ": " + std::strerror(errno));
        return 0;
    }
    TraceSettingsInForce(path);
    return 1;
}

int ParseConfigLine(const std::string& line) {
    // The line is taken as the text it holds, up to a NUL byte if there is one.
    const char* text = line.c_str();
    const size_t length = std::strlen(text);
    if (length < kMinLineLength || text[0] == ';') return 0;

    // Lines outside the format are skipped rather than guessed at: no carriage return, an
    // overlong token, no "x" after the key, a value that no blank or carriage return ends.
    if (std::memchr(text, '\r', length) == nullptr) return 0;
    const size_t keyEnd = FindFirstOf(text, 0, length, " =\r");
    if (keyEnd > kMaxKeyLength) return 0;
    const size_t x = FindFirstOf(text, keyEnd, length, "xX");
    if (x == length) return 0;
    const size_t valueEnd = FindFirstOf(text, x + 1, length, " \r");
    if (valueEnd == length || valueEnd - (x + 1) > kMaxValueDigits) return 0;

    char key[kTokenBufferSize];
    std::memcpy(key, text, keyEnd);
    key[keyEnd] = '\0';
    char value[kTokenBufferSize] = "0x";
    std::memcpy(value + 2, text + x + 1, valueEnd - (x + 1));
    value[2 + valueEnd - (x + 1)] = '\0';

    SetConfigValue(key, value);
    return 1;
}

void SetConfigValue(const char* key, const char* value) {
    const ConfigKey* configKey = FindConfigKey(key);
    if (configKey == nullptr || configKey->target == ConfigTarget::Nothing) return;

    const uint32_t number = ConvertConfigValue(value);
    switch (configKey->target) {
        case ConfigTarget::LoadAddr:
            SegmentAddressTable.SetLoadAddr(configKey->entry, number);
            break;
        case ConfigTarget::RunAddr:
            SegmentAddressTable.SetRunAddr(configKey->entry, number);
            break;
        case ConfigTarget::PayloadSize:
            SetPayloadSize(number);
            break;
        case ConfigTarget::Nothing:
            break;
    }
}
