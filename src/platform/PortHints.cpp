#include "platform/PortHints.h"

#include <mutex>
#include <set>
#include <utility>

#include "platform/Platform.h"

namespace platform {
namespace {

std::mutex g_hintMutex;
std::set<std::pair<std::string, std::string>> g_hintsShown;

// True the first time a (port, reason) pair is seen.
bool FirstTime(const std::string& port, const std::string& reason) {
    std::lock_guard<std::mutex> lock(g_hintMutex);
    return g_hintsShown.emplace(port, reason).second;
}

}  // namespace

void TraceOpenHintOnce(const std::string& port, const std::string& reason,
                       const std::function<std::string()>& makeText) {
    if (FirstTime(port, reason)) Trace(makeText());
}

void ForgetOpenHints() {
    std::lock_guard<std::mutex> lock(g_hintMutex);
    g_hintsShown.clear();
}

}  // namespace platform
