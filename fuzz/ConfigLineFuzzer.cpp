// Fuzz target: ParseConfigLine on one line of a configuration file, any bytes.
//
// Contract: a result of 0 or 1, the one the format's rules give; the settings change exactly as
// the rules say (only the line's own key, with its value as strtol reads it, capped; a payload
// size outside what the transfer's buffers take is refused); nothing is read beyond the line or
// written beyond the token buffers (ASan).

#include <cstdint>
#include <string>

#include "ConfigModel.h"
#include "FuzzSupport.h"
#include "image/FlashConfig.h"
#include "support/ProcessState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProcessState();
    const std::string line(reinterpret_cast<const char*>(data), size);
    fuzz::Settings expected = fuzz::Settings::Current();
    const int expectedResult = fuzz::model::ParseLine(line, expected);

    FUZZ_REQUIRE(ParseConfigLine(line) == expectedResult);
    FUZZ_REQUIRE(fuzz::Settings::Current() == expected);
    return 0;
}
