#pragma once
// The card log's writer: it hears what a card's run tells and appends one record to the log
// when the card ends; in a station when the card's child has ended, in one upgrade at the
// run's end. Any thread may tell it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "station/CardLog.h"
#include "station/StationTexts.h"

namespace station {

// What the core decided for the card beside what it shows, as far as it has got: the card's
// ports, where it is plugged in, and the files it takes.
struct CardFacts {
    std::string atPort;
    std::string usbLocation;  // the AT port's; empty when the system does not say
    std::string downloadPort;
    std::string configFile;
    std::string imageFile;
    uint64_t imageSize = 0;
    std::string imageCrc;  // "0x1a2b"; empty until the image's CRC was computed
};

class CardRecorder {
  public:
    using ErrorSink = std::function<void(const std::string& error)>;
    // `log` is open and outlives this; `usbLocation` is the record's location where the card's
    // AT port does not say one. `onError` hears a record that could not be written.
    CardRecorder(CardLog& log, std::string usbLocation, Language language, ErrorSink onError);

    // The next card of a station: nothing of the one before is carried over.
    void BeginCard(int card);
    void Label(const std::string& text);
    void Version(const std::string& version);
    void Image(const std::string& path);
    void BytesSent(uint64_t sent);
    void Facts(const CardFacts& facts);
    void Box(const std::string& text);
    // A station's card ended: `outcome` as its run said it, empty when it said none (a crash,
    // a kill: then a failure); `message` empty: the card's last box, else its last label.
    void CardEnded(const std::string& outcome, const std::string& message, int exitCode,
                   double seconds);
    // One upgrade's end, with its outcome; nothing in a station, or once written.
    void RunEnded(const std::string& outcome, int exitCode);

  private:
    void Start(int card);         // under m_mutex
    void Write();                 // under m_mutex
    std::string Message() const;  // under m_mutex

    CardLog& m_log;
    const std::string m_usbLocation;
    const Language m_language;
    ErrorSink m_onError;
    std::mutex m_mutex;
    CardRecord m_record;  // under m_mutex, and the rest
    double m_start = 0;
    std::string m_lastBox, m_lastLabel;
    bool m_station = false;  // cards begin and end: the run's own end is the station's
    bool m_written = false;
};

}  // namespace station
