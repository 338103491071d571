#include "common/SharedState.h"

#include <cstring>
#include <vector>

std::atomic<int32_t> g_nUpgradeState{kUpgradeAccepted};
std::atomic<DownloadJob*> g_pJob{nullptr};
std::atomic<bool> g_bDownloading{false};
char g_szVersion[kVersionBufferSize] = {};
SharedText g_strPresetImage;

namespace {
// A replaced job is never freed (a worker may still read it); it stays reachable here, in a
// list that is never destroyed either, so that a leak check at exit still finds the jobs.
std::mutex g_retiredMutex;
std::vector<DownloadJob*>& g_retiredJobs = *new std::vector<DownloadJob*>();

void Retire(DownloadJob* job) {
    if (job == nullptr) return;
    std::lock_guard<std::mutex> lock(g_retiredMutex);
    g_retiredJobs.push_back(job);
}
}  // namespace

void PublishJob(DownloadJob* job) {
    Retire(g_pJob.exchange(job));
}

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
    Retire(g_pJob.exchange(nullptr));
    g_bDownloading.store(false);
    std::memset(g_szVersion, 0, sizeof g_szVersion);
    g_strPresetImage.Set("");
}
