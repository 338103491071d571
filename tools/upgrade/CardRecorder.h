#pragma once
// The card log's writer: it hears a run's events as the outputs do and appends one record to
// the log when each card ends; in a station when the card's child has ended, in one upgrade
// at the run's end.

#include <functional>
#include <mutex>
#include <string>

#include "upgrade/CardLog.h"
#include "upgrade/Events.h"

namespace cli {

class CardRecorder : public EventSink {
  public:
    using ErrorSink = std::function<void(const std::string& error)>;
    // `log` is open and outlives this; `usbLocation` is the record's location where the card's
    // AT port does not say one (--usb-port). `onError` hears a record that could not be
    // written.
    CardRecorder(upgrade::CardLog& log, std::string usbLocation, ErrorSink onError);

    void Label(const std::string& text) override;
    void Version(const std::string& version, const std::string& labelText) override;
    void Image(const std::string& path) override;
    void Progress(const ProgressReport& report) override;
    void Facts(const RunFacts& facts) override;
    void Box(const std::string& caption, const std::string& icon, const std::string& text) override;
    void Question(const std::string&, bool, const std::string&) override {}
    void Trace(const std::string&) override {}
    void Notice(const std::string&) override {}
    void Banner(const std::string&) override {}
    void BeginCard(int card) override;
    void CardEnded(const CardResult& result) override;
    void Summary(const std::vector<CardResult>&, uint32_t) override {}
    void End(const RunEnd& end) override;

  private:
    void Start(int card);         // under m_mutex
    void Write();                 // under m_mutex
    std::string Message() const;  // under m_mutex

    upgrade::CardLog& m_log;
    const std::string m_usbLocation;
    ErrorSink m_onError;
    std::mutex m_mutex;
    upgrade::CardRecord m_record;  // under m_mutex, and the rest
    double m_start = 0;
    std::string m_lastBox, m_lastLabel;
    bool m_station = false;  // cards begin and end: the run's own end is the station's
    bool m_written = false;
};

}  // namespace cli
