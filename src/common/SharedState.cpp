#include "common/SharedState.h"

#include <cstring>

std::atomic<int32_t> g_nUpgradeState{kUpgradeAccepted};
std::atomic<DownloadJob*> g_pJob{nullptr};
char g_szVersion[kVersionBufferSize] = {};
SharedText g_strPresetImage;

void SetUpgradeState(int32_t state) {
    int32_t current = g_nUpgradeState.load();
    while (current != kUpgradeFailed && !g_nUpgradeState.compare_exchange_weak(current, state)) {
    }
}

std::string SharedText::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

void SharedText::Set(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text = text;
}

bool SharedText::Empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text.empty();
}

void ResetSharedState() {
    g_nUpgradeState.store(kUpgradeAccepted);
    g_pJob.store(nullptr);  // leaked on purpose: a published job is never freed
    std::memset(g_szVersion, 0, sizeof g_szVersion);
    g_strPresetImage.Set("");
}
