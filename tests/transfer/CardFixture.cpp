/*
 * Puts a recorder between the transfer and the simulated card, so that what was sent can be judged
 * from both ends. OpenSlot0Port keeps the recorder and a snapshot of the segment addresses;
 * WireHoldsReferenceFrames later compares the recorded writes with frames built from that snapshot
 * and from the payload size in force at the time of the check. DataFrames and FinalFrames read the
 * card's transcript instead.
 */
#include "transfer/CardFixture.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "common/CardInterface.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"

bool IsFileOpenInProcess(const std::string& path) {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::canonical(path, error);
    // The entries of /proc/self/fd are symbolic links to the open files, hence the canonical form
    // of the path for the comparison.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && target == wanted) return true;
    }
    return false;
}

platform::SerialPortHandle CardTest::OpenSlot0Port() {
    platform::SerialPortHandle port = m_card->OpenPort(m_downloadPortName);
    EXPECT_TRUE(port) << "the card's download port cannot be opened";
    if (port) {
        m_wire = std::make_shared<RecordingPort>(port);
        port = m_wire;
    }
    // Taken before the transfer runs, so a test may change the table during the download and still
    // compare against the addresses it began with.
    m_addressesAtOpen = SegmentAddressTable.Snapshot();
    g_strSlotPort.Set(0, m_downloadPortName);
    g_hSlotPort.Set(0, port);
    return port;
}

::testing::AssertionResult CardTest::WireHoldsReferenceFrames() const {
    if (!m_wire) return ::testing::AssertionFailure() << "no port opened";
    return WritesFollowFrames(m_wire->Writes(),
                              ReferenceFrames(m_image, m_addressesAtOpen, g_nPayloadSize.load()));
}

std::vector<cardsim::FrameRecord> CardTest::DataFrames() const {
    std::vector<cardsim::FrameRecord> out;
    for (const cardsim::FrameRecord& frame : m_card->GetTranscript().frames) {
        if (frame.dataFrameNumber > 0) out.push_back(frame);
    }
    return out;
}

std::vector<cardsim::FrameRecord> CardTest::FinalFrames() const {
    std::vector<cardsim::FrameRecord> out;
    for (const cardsim::FrameRecord& frame : m_card->GetTranscript().frames) {
        if (frame.status == cardsim::FrameStatus::Ok && frame.type == card::kFinalDatagramType) {
            out.push_back(frame);
        }
    }
    return out;
}
