/*
 * Passes each reported fact straight to a single registered sink, on the caller's thread, and
 * drops it when none is set. Each report loads the atomic pointer once, so a sink changed midway
 * cannot turn null between test and call.
 */
#include "common/UpgradeFacts.h"

#include <atomic>

namespace {

std::atomic<UpgradeFacts*> g_facts{nullptr};

}  // namespace

void SetUpgradeFacts(UpgradeFacts* facts) {
    // Ownership stays with the caller. Setting null does not wait for a report already running, so
    // the sink must outlive it.
    g_facts = facts;
}

void ReportHardwareVersion(const std::string& version) {
    if (UpgradeFacts* facts = g_facts.load()) facts->HardwareVersion(version);
}

void ReportPortTaken(CardPort port, const std::string& name) {
    if (UpgradeFacts* facts = g_facts.load()) facts->PortTaken(port, name);
}

void ReportConfiguration(const std::string& path) {
    if (UpgradeFacts* facts = g_facts.load()) facts->Configuration(path);
}

void ReportImageChecked(const std::string& path, uint64_t size, bool crcRead, uint16_t crc) {
    if (UpgradeFacts* facts = g_facts.load()) facts->ImageChecked(path, size, crcRead, crc);
}

void ReportProgress(int64_t sent, int64_t total, int percent) {
    if (UpgradeFacts* facts = g_facts.load()) facts->Progress(sent, total, percent);
}

void ReportOutcome(UpgradeOutcome outcome, int code) {
    if (UpgradeFacts* facts = g_facts.load()) facts->Outcome(outcome, code);
}
