#pragma once
// What the transfer and worker tests start from: a simulated card in process, a recording main
// window, an image folder, and short pauses.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cardsim/SimulatedCard.h"
#include "common/MainWindow.h"
#include "common/WorkerMessages.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"
#include "platform/SerialPort.h"
#include "support/ProcessState.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "transfer/RecordingPort.h"
#include "transfer/ReferenceFrames.h"

// The reply bound becomes 1 s and the 200 ms pauses 20 ms.
inline constexpr double kTestTimeScale = 0.1;

// A worker message as the window received it.
struct Posted {
    uint32_t message;
    intptr_t wParam;
    intptr_t lParam;
    bool operator==(const Posted& other) const {
        return message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Posted& posted) {
    return out << WorkerMessageName(posted.message) << "(" << posted.wParam << ", " << posted.lParam
               << ")";
}

inline Posted Connected(int slot = 0) {
    return {WM_DL_CONNECTED, slot, 0};
}
inline Posted Progress(int percent, int slot = 0) {
    return {WM_DL_PROGRESS, percent, slot};
}
inline Posted LinkError(int slot = 0) {
    return {WM_DL_LINK_ERROR, slot, 0};
}
inline Posted DeviceError(int code, int slot = 0) {
    return {WM_DL_DEVICE_ERROR, code, slot};
}
inline Posted OpenFailed(int slot = 0) {
    return {WM_DL_OPEN_FAILED, slot, 0};
}

inline std::vector<Posted> PostedMessages(const RecordingWindow& window) {
    std::vector<Posted> out;
    for (const WindowEvent& event : window.EventsOf(WindowEvent::Kind::WorkerMessage)) {
        out.push_back({event.message, event.wParam, event.lParam});
    }
    return out;
}

// Whether `expected` occur in `texts` in this order (other texts may lie between them).
inline ::testing::AssertionResult ContainsInOrder(const std::vector<std::string>& texts,
                                                  const std::vector<std::string>& expected) {
    size_t next = 0;
    for (const std::string& text : texts) {
        if (next < expected.size() && text == expected[next]) ++next;
    }
    if (next == expected.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "missing in order: \"" << expected[next] << "\"";
}

// Segment data with every byte value, 0x7E and 0x7D included, so that stuffing is exercised.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = uint8_t(seed + i * 7 + i / 251);
    return data;
}

inline imagetool::SegmentRecipe Segment(int entry, std::vector<uint8_t> data) {
    imagetool::SegmentRecipe segment;
    segment.entry = entry;
    segment.data = std::move(data);
    return segment;
}

// A port that the tool itself has closed refuses even an empty write.
inline bool ClosedByTool(platform::SerialPort& port) {
    return port.Write(nullptr, 0) == platform::WriteResult::InvalidHandle;
}

// Whether this process still has `path` open.
bool IsFileOpenInProcess(const std::string& path);

class CardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ResetProcessState();
        platform::SetTimeScale(kTestTimeScale);
        platform::SetDataDir(m_dir.Path());
        SetMainWindow(&m_window);
    }
    void TearDown() override {
        if (m_wire) {
            EXPECT_TRUE(WireHoldsReferenceFrames());
        }
        ResetProcessState();
        m_card.reset();
    }

    // Starts the card (in download mode unless `change` says otherwise) and installs it as
    // the port system. Use with ASSERT_NO_FATAL_FAILURE.
    void StartCard(const std::function<void(cardsim::CardConfig&)>& change = {}) {
        cardsim::CardConfig config;
        config.initialMode = cardsim::CardMode::Download;
        if (change) change(config);
        m_downloadPortName = config.downloadPortName;
        m_card = std::make_unique<cardsim::SimulatedCard>(config);
        ASSERT_TRUE(m_card->Start()) << m_card->LastError();
        platform::SetPortSystem(m_card.get());
    }

    // Opens the card's download port and records it in slot 0, as the worker leaves it. The
    // port keeps what is written to it; the addresses are taken as the transfer will take them.
    platform::SerialPortHandle OpenSlot0Port();

    std::string WriteImage(const imagetool::ImageRecipe& recipe,
                           const std::string& name = "datafile_s") {
        m_image = imagetool::BuildImage(recipe);
        return m_dir.Write(name, m_image);
    }

    // The frames written to the port opened by OpenSlot0Port against those the reference
    // framing builds from the image written last.
    ::testing::AssertionResult WireHoldsReferenceFrames() const;

    // The data datagrams the card received, in order.
    std::vector<cardsim::FrameRecord> DataFrames() const;
    std::vector<cardsim::FrameRecord> FinalFrames() const;

    RecordingWindow m_window;
    TempDir m_dir;
    std::unique_ptr<cardsim::SimulatedCard> m_card;
    std::string m_downloadPortName;
    std::shared_ptr<RecordingPort> m_wire;
    SegmentAddresses m_addressesAtOpen{};
    Bytes m_image;
};
