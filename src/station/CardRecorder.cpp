#include "station/CardRecorder.h"

#include <ctime>

#include "platform/IsoTime.h"
#include "station/Clock.h"
#include "station/TextLines.h"

namespace station {
namespace {

std::string Now() {
    return platform::IsoLocalTime(std::time(nullptr));
}

}  // namespace

CardRecorder::CardRecorder(CardLog& log, std::string usbLocation, Language language,
                           ErrorSink onError)
    : m_log(log),
      m_usbLocation(std::move(usbLocation)),
      m_language(language),
      m_onError(std::move(onError)) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Start(1);  // one upgrade: the run is the card
}

void CardRecorder::Start(int card) {
    m_record = CardRecord();
    m_record.card = card;
    m_record.startTime = Now();
    m_record.usbLocation = m_usbLocation;
    m_start = SteadySeconds();
    m_lastBox.clear();
    m_lastLabel.clear();
    m_written = false;
}

void CardRecorder::BeginCard(int card) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_station = true;
    Start(card);
}

void CardRecorder::Label(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastLabel = text;
}

void CardRecorder::Version(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.hardwareVersion = version;
}

void CardRecorder::Image(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.imageFile = path;
}

void CardRecorder::BytesSent(uint64_t sent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.bytesSent = sent;
}

void CardRecorder::Facts(const CardFacts& facts) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.atPort = facts.atPort;
    if (!facts.usbLocation.empty()) m_record.usbLocation = facts.usbLocation;
    m_record.downloadPort = facts.downloadPort;
    m_record.configFile = facts.configFile;
    if (!facts.imageFile.empty()) m_record.imageFile = facts.imageFile;
    m_record.imageSize = facts.imageSize;
    m_record.imageCrc = facts.imageCrc;
}

void CardRecorder::Box(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastBox = text;
}

void CardRecorder::CardEnded(const std::string& outcome, const std::string& message, int exitCode,
                             double seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.outcome = outcome;
    m_record.message = message.empty() ? Message() : OneLine(message);
    if (m_record.outcome.empty()) {
        // The card's process ended without saying how: a crash, a kill, a broken pipe.
        m_record.outcome = "failed";
        m_record.message = CardEndedUnsaid(exitCode, m_language);
    }
    m_record.exitCode = exitCode;
    m_record.durationSeconds = seconds;
    Write();
}

void CardRecorder::RunEnded(const std::string& outcome, int exitCode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_station || m_written) return;
    m_record.outcome = outcome;
    m_record.message = Message();
    m_record.exitCode = exitCode;
    m_record.durationSeconds = SteadySeconds() - m_start;
    Write();
}

std::string CardRecorder::Message() const {
    return OneLine(m_lastBox.empty() ? m_lastLabel : m_lastBox);
}

void CardRecorder::Write() {
    m_record.endTime = Now();
    m_written = true;
    std::string error;
    if (!m_log.Append(m_record, error) && m_onError) m_onError(error);
}

}  // namespace station
