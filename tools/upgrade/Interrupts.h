#pragma once
// What Ctrl-C and a hang-up do to one upgrade. While the image is being written to the card,
// ending the process would leave the card half-written, so the first Ctrl-C only warns and a
// second one within a few seconds gives up; a lost terminal lets the download finish.

#include <string>

namespace cli {

enum class InterruptAction {
    EndNow,    // nothing is being written: end at once
    AskAgain,  // the first during the download: warn, go on
    GiveUp,    // the second within the confirmation time: end although the card is half-written
};

enum class HangUpAction { EndNow, CarryOn };

inline constexpr double kInterruptConfirmSeconds = 5;

class InterruptPolicy {
  public:
    // `now`: seconds on a steady clock.
    InterruptAction OnInterrupt(bool downloading, double now);
    static HangUpAction OnHangUp(bool downloading) {
        return downloading ? HangUpAction::CarryOn : HangUpAction::EndNow;
    }

  private:
    bool m_asked = false;
    double m_askedAt = 0;
};

}  // namespace cli
