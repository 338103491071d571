#include "common/UpgradeFacts.h"

#include <atomic>

namespace {

std::atomic<UpgradeFacts*> g_facts{nullptr};

}  // namespace

void SetUpgradeFacts(UpgradeFacts* facts) {
    g_facts = facts;
}

void ReportHardwareVersion(const std::string& version) {
    if (UpgradeFacts* facts = g_facts.load()) facts->HardwareVersion(version);
}

void ReportProgress(int64_t sent, int64_t total, int percent) {
    if (UpgradeFacts* facts = g_facts.load()) facts->Progress(sent, total, percent);
}

void ReportOutcome(UpgradeOutcome outcome, int code) {
    if (UpgradeFacts* facts = g_facts.load()) facts->Outcome(outcome, code);
}
