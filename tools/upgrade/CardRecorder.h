#pragma once
// The card log's writer on one upgrade's events (--log): it hears the run's events as the
// outputs do and hands them to the station's recorder, which appends the card's record.

#include <string>

#include "station/CardRecorder.h"
#include "upgrade/Events.h"

namespace cli {

class CardRecorder : public EventSink {
  public:
    using ErrorSink = station::CardRecorder::ErrorSink;
    // As station::CardRecorder takes them, in the command line's language.
    CardRecorder(station::CardLog& log, std::string usbLocation, ErrorSink onError);

    void Label(const std::string& text) override { m_recorder.Label(text); }
    void Version(const std::string& version, const std::string&) override {
        m_recorder.Version(version);
    }
    void Image(const std::string& path) override { m_recorder.Image(path); }
    void Progress(const ProgressReport& report) override;
    void Facts(const RunFacts& facts) override { m_recorder.Facts(facts); }
    void Box(const std::string&, const std::string&, const std::string& text) override {
        m_recorder.Box(text);
    }
    void Question(const std::string&, bool, const std::string&) override {}
    void Trace(const std::string&) override {}
    void Notice(const std::string&) override {}
    void Banner(const std::string&) override {}
    void BeginCard(int card) override { m_recorder.BeginCard(card); }
    void CardEnded(const CardResult& result) override;
    void Summary(const std::vector<CardResult>&, uint32_t) override {}
    void End(const RunEnd& end) override;

  private:
    station::CardRecorder m_recorder;
};

}  // namespace cli
