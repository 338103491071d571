#include "upgrade/CardRecorder.h"

#include "upgrade/ExitCodes.h"
#include "upgrade/Texts.h"

namespace cli {

CardRecorder::CardRecorder(station::CardLog& log, std::string usbLocation, ErrorSink onError)
    : m_recorder(log, std::move(usbLocation), CurrentLanguage(), std::move(onError)) {}

void CardRecorder::Progress(const ProgressReport& report) {
    if (report.sent >= 0) m_recorder.BytesSent(uint64_t(report.sent));
}

void CardRecorder::CardEnded(const CardResult& result) {
    m_recorder.CardEnded(result.outcome, result.result, result.exitCode, result.seconds);
}

void CardRecorder::End(const RunEnd& end) {
    m_recorder.RunEnded(end.outcome.empty() ? OutcomeWord(std::nullopt) : end.outcome,
                        end.exitCode);
}

}  // namespace cli
