#pragma once
// Why a port cannot be opened, told once: callers retry every few milliseconds, and the trace
// output must not repeat the same advice at each try.

#include <functional>
#include <string>

namespace platform {

// Traces the text that `makeText` builds the first time this (port, reason) pair is seen, and
// does nothing later; `makeText` runs only then, so it may be slow. Safe from any thread.
void TraceOpenHintOnce(const std::string& port, const std::string& reason,
                       const std::function<std::string()>& makeText);

// Tests forget what was shown so that each test sees its own hints.
void ForgetOpenHints();

}  // namespace platform
