#include "demo/DemoCard.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "common/SharedState.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"

namespace demo {
namespace {

// The watcher's waits are bounded; it simply waits again.
constexpr uint32_t kWatchBoundMs = 60000;

cardsim::CardConfig ConfigFor(const DemoOptions& options) {
    cardsim::CardConfig config = options.card;
    if (options.noSwitchCommands > 0) config.switchOnDownloadCommand = false;
    return config;
}

// One line per port the card lists now.
void TracePorts(const std::string& what, const std::vector<platform::PortInfo>& ports) {
    for (const platform::PortInfo& port : ports) {
        platform::Trace("card: " + what + " " + port.name + " \"" + port.description + "\" at " +
                        port.devicePath);
    }
}

}  // namespace

cardsim::Link DemoLinkKind() {
    const std::vector<cardsim::Link> links = cardsim::AvailableLinks();
    return std::find(links.begin(), links.end(), cardsim::Link::Pty) != links.end()
               ? cardsim::Link::Pty
               : cardsim::Link::InProcess;
}

DemoCard::DemoCard(const DemoOptions& options)
    : m_card(ConfigFor(options), DemoLinkKind()),
      m_version(options.card.version),
      m_noSwitchCommands(options.noSwitchCommands),
      m_removeImageOnSwitch(options.removeImageOnSwitch),
      m_flashDumpPath(options.flashDumpPath),
      m_unplugAt(options.unplugAt),
      m_unplugAfterDatagram(options.unplugAfterDatagram) {}

DemoCard::~DemoCard() {
    if (m_link && &platform::CurrentPortSystem() == m_link.get()) platform::SetPortSystem(nullptr);
}

bool DemoCard::Start(std::string& error) {
    if (!m_card.Start()) {
        error = "the simulated card does not start: " + m_card.LastError();
        return false;
    }
    if (m_unplugAt == UnplugAt::AfterDatagram) {
        m_link = std::make_unique<DemoLink>(m_card, [this](size_t size) { BeforeToolWrite(size); });
        platform::SetPortSystem(m_link.get());
    } else {
        platform::SetPortSystem(&m_card);
    }
    platform::Trace("card: simulated KR9300E, hardware version " + m_version + ", " +
                    cardsim::CardModeName(m_card.Mode()) + " mode");
    TracePorts("port", m_card.ListPorts());
    std::thread([this] { Watch(); }).detach();  // it follows the card until the process ends
    return true;
}

void DemoCard::Watch() {
    cardsim::CardMode shownMode = m_card.Mode();
    int seenCommands = 0;
    for (;;) {
        m_card.WaitUntil(
            [&](const cardsim::Transcript& t) {
                return t.mode != shownMode || t.downloadModeCommands != seenCommands ||
                       UnplugDue(t);
            },
            kWatchBoundMs);
        const cardsim::Transcript transcript = m_card.GetTranscript();
        if (UnplugDue(transcript)) {
            UnplugOnce(m_unplugAt == UnplugAt::VersionQuery ? "at the version query"
                                                            : "in the handshake");
            continue;  // the mode it shows now is the unplugged one
        }
        if (transcript.downloadModeCommands != seenCommands) {
            seenCommands = transcript.downloadModeCommands;
            OnSwitchCommand(seenCommands);
        }
        if (transcript.mode != shownMode) {
            shownMode = transcript.mode;
            OnModeChange(shownMode);
        }
    }
}

void DemoCard::OnSwitchCommand(int commandsSoFar) {
    if (commandsSoFar > m_noSwitchCommands) return;
    platform::Trace("card: ignored switch command " + std::to_string(commandsSoFar) + " of " +
                    std::to_string(m_noSwitchCommands) + ", stays on its AT port");
    if (commandsSoFar < m_noSwitchCommands) return;
    // The next command comes a whole detection pass later: the change is in place by then.
    m_card.UpdateConfig([](cardsim::CardConfig& config) { config.switchOnDownloadCommand = true; });
}

void DemoCard::OnModeChange(cardsim::CardMode mode) {
    platform::Trace(std::string("card: ") + cardsim::CardModeName(mode) + " mode");
    if (mode == cardsim::CardMode::Download) TracePorts("port", m_card.ListPorts());
}

bool DemoCard::UnplugDue(const cardsim::Transcript& transcript) const {
    if (m_unplugged.load()) return false;
    switch (m_unplugAt) {
        case UnplugAt::VersionQuery:
            return transcript.versionQueries > 0;
        case UnplugAt::Handshake:
            return transcript.handshakeBytesIgnored > 0;
        case UnplugAt::Never:
        case UnplugAt::Switch:         // a step of the window, not of the card
        case UnplugAt::AfterDatagram:  // a write of the tool
            break;
    }
    return false;
}

void DemoCard::UnplugOnce(const std::string& when) {
    if (m_unplugged.exchange(true)) return;
    platform::Trace("card: pulled out " + when);
    m_card.Unplug();
}

void DemoCard::BeforeToolWrite(size_t size) {
    // A datagram, not a handshake byte; the AT commands come before any datagram.
    constexpr size_t kHandshakeWrite = 1;
    if (size <= kHandshakeWrite || m_unplugged.load()) return;
    if (m_card.GetTranscript().dataFrames < m_unplugAfterDatagram) return;
    UnplugOnce("after answering data datagram " + std::to_string(m_unplugAfterDatagram) +
               ", as the tool writes the next datagram");
}

void DemoCard::OnStep() {
    // Every step after the job exists comes before the switch command is written (the
    // detection worker pauses after its label): the command finds the port gone.
    if (m_unplugAt == UnplugAt::Switch && g_pJob.load() != nullptr) {
        UnplugOnce("before the switch command");
    }
    // The first step after the job exists comes before the switch command, which the card
    // obeys only after it: the image is gone before the download can open it.
    if (m_removeImageOnSwitch && !m_imageRemoved && g_pJob.load() != nullptr) {
        m_imageRemoved = true;
        RemoveImage();
    }
    if (m_dumped || m_flashDumpPath.empty() || !m_card.GetTranscript().complete) return;
    m_dumped = true;
    DumpFlash();
}

int DemoCard::DataFramesReceived() const {
    return m_card.GetTranscript().dataFrames;
}

void DemoCard::RemoveImage() {
    const std::string image = g_strPresetImage.Get();
    std::error_code error;
    if (platform::RemoveFile(image, error)) {
        platform::Trace("demo: removed " + image + " as the card is being switched");
    } else {
        platform::Trace("demo: cannot remove " + image + ": " + error.message());
    }
}

void DemoCard::DumpFlash() {
    const cardsim::Transcript transcript = m_card.GetTranscript();
    size_t payload = 0;
    for (const cardsim::FrameRecord& frame : transcript.frames) {
        if (frame.dataFrameNumber > 0) payload = frame.payloadLength;
    }
    platform::Trace("card: received " + std::to_string(transcript.dataFrames) +
                    " data datagrams of " + std::to_string(payload) + " payload bytes and " +
                    std::to_string(transcript.finalFrames) + " final datagram");
    std::string message;
    const bool dumped = m_card.DumpFlash(m_flashDumpPath, message);
    platform::Trace(std::string("card: ") + (dumped ? "flash dumped: " : "no flash dump: ") +
                    message);
}

}  // namespace demo
