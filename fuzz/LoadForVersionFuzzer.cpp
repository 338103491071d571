// Fuzz target: CFlashConfig::LoadForVersion on any reply line of the card. The input is the
// reply up to its first NUL; an empty input stands for no reply at all. The data folder holds
// a sumsang.cfg and a hynix.cfg that set different values.
//
// Contract: the version text is what follows the first ":" of the reply's first 19
// characters, up to the first CR, NUL-terminated in the 32-byte buffer (nothing written beyond
// it, nothing read beyond the reply); the result is 1 exactly for 2.00.00 and 2.10.00, which
// load their own file's values; any other reply leaves the settings as they were.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ConfigModel.h"
#include "FuzzSupport.h"
#include "common/SharedState.h"
#include "image/FlashConfig.h"
#include "platform/Platform.h"
#include "support/ProcessState.h"

namespace {

constexpr size_t kReplyHeld = 19;  // of the reply's characters, these count
constexpr char kSumsangCfg[] =
    "; sumsang\r\nADDR_BEGIN_KERNEL = 0x470000\r\nSIZE_PAYLOAD_DATAGRAM = 0x800\r\n";
constexpr char kHynixCfg[] =
    "ADDR_BEGIN_FILESYS = 0x2D00000\r\nADDR_RUNTIME_PHYL1 = 0x20290000\r\n"
    "SIZE_PAYLOAD_DATAGRAM = 0x400\r\n";

bool WriteText(const std::string& path, const char* text) {
    return fuzz::WriteBytes(path, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

const fuzz::ScratchFolder& DataFolder() {
    static fuzz::ScratchFolder folder;
    static const bool written = WriteText(folder.File("sumsang.cfg"), kSumsangCfg) &&
                                WriteText(folder.File("hynix.cfg"), kHynixCfg);
    FUZZ_REQUIRE(written);
    return folder;
}

std::string ExpectedVersion(const std::string& reply) {
    const std::string held = reply.substr(0, kReplyHeld);
    const size_t colon = held.find(':');
    const std::string text = colon == std::string::npos ? held : held.substr(colon + 1);
    return text.substr(0, text.find('\r'));
}

fuzz::Settings SettingsAfter(fuzz::Settings settings, const char* content) {
    for (const std::string& line : fuzz::model::SplitLines(content)) {
        fuzz::model::ParseLine(line, settings);
    }
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProcessState();
    platform::SetDataDir(DataFolder().Path());
    const fuzz::Settings before = fuzz::Settings::Current();
    CFlashConfig config;
    const auto version = std::make_unique<char[]>(kVersionBufferSize);
    std::memset(version.get(), 0x55, kVersionBufferSize);

    if (size == 0) {
        FUZZ_REQUIRE(config.LoadForVersion(nullptr, version.get()) == 0);
        FUZZ_REQUIRE(fuzz::Settings::Current() == before);
        return 0;
    }
    // Exactly the reply and its NUL, so that a read past it is caught.
    const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    const auto reply = std::make_unique<char[]>(length + 1);
    std::memcpy(reply.get(), data, length);
    reply[length] = '\0';

    const int result = config.LoadForVersion(reply.get(), version.get());
    const std::string expected = ExpectedVersion(std::string(reply.get(), length));
    FUZZ_REQUIRE(strnlen(version.get(), kVersionBufferSize) == expected.size());
    FUZZ_REQUIRE(expected == version.get());

    const bool samsung = expected == "2.00.00", hynix = expected == "2.10.00";
    FUZZ_REQUIRE(result == ((samsung || hynix) ? 1 : 0));
    const fuzz::Settings after = fuzz::Settings::Current();
    if (samsung) FUZZ_REQUIRE(after == SettingsAfter(before, kSumsangCfg));
    if (hynix) FUZZ_REQUIRE(after == SettingsAfter(before, kHynixCfg));
    if (result == 0) FUZZ_REQUIRE(after == before);
    return 0;
}
