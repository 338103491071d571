/*
 * Keeps two process-wide states, each under its own mutex: the (port, reason) pairs already
 * traced, and the installed hook. ReportOpenHint does not look at the pairs, so its caller limits
 * repeats by the result of TraceOpenHintOnce.
 */
#include "platform/PortHints.h"

#include <mutex>
#include <set>
#include <utility>

#include "platform/Platform.h"

namespace platform {
namespace {

std::mutex g_hintMutex;
std::set<std::pair<std::string, std::string>> g_hintsShown;

std::mutex g_hookMutex;
OpenHintHook g_hook;

// True the first time a (port, reason) pair is seen.
bool FirstTime(const std::string& port, const std::string& reason) {
    std::lock_guard<std::mutex> lock(g_hintMutex);
    return g_hintsShown.emplace(port, reason).second;
}

}  // namespace

bool TraceOpenHintOnce(const std::string& port, const std::string& reason,
                       const std::function<std::string()>& makeText) {
    // The pair is recorded and the lock released before makeText runs, so slow text building
    // blocks no other port's hint.
    if (!FirstTime(port, reason)) return false;
    Trace(makeText());
    return true;
}

void SetOpenHintHook(OpenHintHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

void ReportOpenHint(const OpenHint& hint) {
    OpenHintHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    // Called on a copy with the lock released, so the hook may itself call SetOpenHintHook without
    // deadlock.
    if (hook) hook(hint);
}

void ForgetOpenHints() {
    std::lock_guard<std::mutex> lock(g_hintMutex);
    g_hintsShown.clear();
}

}  // namespace platform
