/*
 * Keeps one process-wide hook and passes each hint to it on the reporting thread.
 */
#include "platform/OpenHints.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex g_hookMutex;
OpenHintHook g_hook;

}  // namespace

void SetOpenHintHook(OpenHintHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

void ReportOpenHint(const OpenHint& hint) {
    OpenHintHook hook;
    {
        // Copying lets the hook run unlocked, so it may call SetOpenHintHook.
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook) hook(hint);
}

}  // namespace platform
