#pragma once
// Process-wide state that several threads share.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/DownloadJob.h"

// 1: an image has been accepted and a job published; 2: the card has been told to reboot into
// download mode; 4: the upgrade has failed. Only the supervisor reads it.
inline constexpr int32_t kUpgradeAccepted = 1;
inline constexpr int32_t kUpgradeSwitched = 2;
inline constexpr int32_t kUpgradeFailed = 4;
extern std::atomic<int32_t> g_nUpgradeState;

// Writes the upgrade state. A failure is never overwritten: once 4 has been written, later
// writes of 1 or 2 leave it, so the supervisor cannot miss it.
void SetUpgradeState(int32_t state);

// The current job; null until the first image has been accepted. Published jobs are never freed.
extern std::atomic<DownloadJob*> g_pJob;
// Stores `job` in g_pJob; the job it replaces stays allocated (and reachable) for the run.
void PublishJob(DownloadJob* job);

// True while the card is out of its normal mode: from the moment the download-mode command has
// been written to it, through its reboot, the port search, the handshake and the data datagrams,
// to its answer to the final datagram or the transfer's end. The card then waits for (or holds
// half of) an image, so the front ends keep a stray key (or one Ctrl-C) from ending the process.
// Cleared again when the card shows up on its AT port, that is in its normal mode.
extern std::atomic<bool> g_bDownloading;

// The card's hardware version text, NUL-terminated. Written and read on the detection thread;
// emptied by the window's initialisation before that thread starts.
inline constexpr size_t kVersionBufferSize = 32;
extern char g_szVersion[kVersionBufferSize];

// A text that one thread writes and another reads; a reader sees a whole text.
class SharedText {
  public:
    std::string Get() const;
    void Set(const std::string& text);
    bool Empty() const;

  private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

// Full path of the image that belongs to the card's version; empty at start.
extern SharedText g_strPresetImage;

// Puts the state above back to its start values (tests).
void ResetSharedState();
