// Fuzz target: a whole configuration file, any bytes, loaded by CFlashConfig::LoadForVersion
// for a card of version 2.00.00 (sumsang.cfg in a temporary data folder).
//
// Contract: the file is read to its end and the load returns 1; the settings end as the file's
// lines, taken one after another by the format's rules, leave them; keys set nothing outside
// their own entries; the payload size stays one the transfer's buffers take.

#include <cstdint>
#include <string>

#include "ConfigModel.h"
#include "FuzzSupport.h"
#include "common/SharedState.h"
#include "image/FlashConfig.h"
#include "platform/Platform.h"
#include "support/ProcessState.h"

namespace {

constexpr char kReply[] = "\r\n^HVER:2.00.00\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ScratchFolder folder;
    static const std::string path = folder.File("sumsang.cfg");
    ResetProcessState();
    platform::SetDataDir(folder.Path());
    FUZZ_REQUIRE(fuzz::WriteBytes(path, data, size));

    fuzz::Settings expected = fuzz::Settings::Current();
    const std::string content(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : fuzz::model::SplitLines(content)) {
        fuzz::model::ParseLine(line, expected);
    }

    char version[kVersionBufferSize];
    CFlashConfig config;
    FUZZ_REQUIRE(config.LoadForVersion(kReply, version) == 1);
    FUZZ_REQUIRE(std::string(version) == "2.00.00");
    const fuzz::Settings loaded = fuzz::Settings::Current();
    FUZZ_REQUIRE(loaded == expected);
    FUZZ_REQUIRE(loaded.payloadSize >= 1 && loaded.payloadSize <= kMaxPayloadSize);
    return 0;
}
