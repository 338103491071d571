#pragma once
// The command line's own texts, one table per language (Texts.cpp): Chinese by default,
// English under an English or C locale. The card's texts and the window's stay where they are.

#include <initializer_list>
#include <string>

#include "station/StationTexts.h"

namespace cli {

using station::Language;

enum class TextId {
    // Ctrl-C, a lost terminal and SIGTERM during one upgrade.
    AskAgain,
    GiveUp,
    InterruptEnded,
    HangUpCarryOn,
    HangUpEnded,
    TerminateCarryOn,
    TerminateEnded,
    // One upgrade's lines.
    ImageLine,         // {path}
    DateQuestionLine,  // {question} {answer} {by}
    Yes,
    No,
    ChooseFileNotice,
    LeftOpen,
    ExitCodeLine,  // {code}
    OutClosed,
    ErrClosed,
    // Station mode.
    CardPrefix,      // {card}
    WaitingForCard,  // {card}
    CardCompleted,   // {card} {time} {code}
    CardFailed,      // {card} {time} {code}
    StationStopsAfterCard,
    StationTerminateAfterCard,
    TakeCardOut,
    SummaryHeader,
    TotalsOneCard,  // {cards} {completed} {failed} {time}
    TotalsCards,    // {cards} {completed} {failed} {time}
    TotalsNotDone,  // {asked} {not done}, after the totals
    // --station.
    StationWaiting,  // {slots}
    StationStopsTaking,
    StationGivesUp,
    LocationTotals,  // {location} {completed} {failed}
    SlotEmpty,
    SlotWaiting,
    SlotCompleted,
    SlotFailed,  // {message}
    // --list.
    NoCardAdviceLinux,        // {document}
    UnopenableAdviceLinux,    // {document}
    NoCardAdviceWindows,      // README.txt's section on ports
    UnopenableAdviceWindows,  // likewise
    NoUsbSerialPort,
    OneSerialPort,
    SerialPorts,  // {count}
    AtPortRole,
    DownloadPortRole,
    CanBeOpened,
    CannotBeOpened,
    PortUsbFields,  // {location} {vendor:product} {serial number}
    // The command line's own errors.
    UsbPortWanted,
    UsbPortOnce,
    SlotsWanted,  // {value}
    StationAlone,
    LogWanted,
    LogWithList,
    Help,
    Count_  // the number of texts
};

// The language of the user's locale (posix/ or win32/Language.cpp).
Language UserLanguage();
// From the locale variables of POSIX, each null when unset: the first one set and not empty
// decides; English for "C", "POSIX" and "en..." locales, Chinese for any other and none.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The language the texts are in: the user's unless one was set (tests, the demo).
Language CurrentLanguage();
void SetLanguage(Language language);

const char* Text(TextId id);
// The text with each "{}" replaced by the next argument.
std::string Text(TextId id, std::initializer_list<std::string> args);

}  // namespace cli
