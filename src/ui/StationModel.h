#pragma once
// The station's slots: up to eight cards at once, each in the slot of the USB location it is
// plugged into, followed from the moment it is seen through its upgrade to its result. The
// station's parent process tells the model what its children report; the terminal view, the
// JSON output, the log and the station window show what the model holds.
//
// Used from one thread only (the window's thread, or the terminal's loop): no locks inside.
// Moments come from the caller; the model reads no clock.
//
// Slots: a card at a new location takes the first free slot that no other location had
// before (else the first free one); a location that had a slot gets it again when it is
// free; with no slot free the location waits, in the order seen, and takes the next slot
// that becomes free (its own first). A slot is free when it is empty, or when its card ended
// after its ports had gone (its result shows until another card needs the slot).
//
// Events that do not fit are ignored, and say so by returning false: any event of a
// location without a slot; a start of a slot not waiting; version, step, progress and end of
// a slot not working (an end without a start, progress after the end). Ports that go while
// the upgrade runs are the card's reboot: the slot keeps its card, and a result that
// follows stays until another card needs the slot.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/StationSlot.h"
#include "ui/TransferRate.h"

namespace ui {

struct StationTotals {
    int started = 0;
    int completed = 0;
    int failed = 0;
    int inProgress = 0;
    friend bool operator==(const StationTotals&, const StationTotals&) = default;
};

struct LocationCounts {
    int completed = 0;
    int failed = 0;
    friend bool operator==(const LocationCounts&, const LocationCounts&) = default;
};

// What changed, so that a front end repaints just that.
struct StationChange {
    enum class What { Slot, Totals, Waiting, Header };
    What what;
    int slot = -1;  // for Slot
    friend bool operator==(const StationChange&, const StationChange&) = default;
};
using StationListener = std::function<void(const StationChange&)>;

class StationModel {
  public:
    static constexpr int kMaxSlots = 8;

    // 1 to kMaxSlots slots; other counts are brought into that range.
    explicit StationModel(int slots = kMaxSlots);

    void SetListener(StationListener listener) { m_listener = std::move(listener); }

    // The parent saw a card's ports at `location`.
    bool CardSeen(const std::string& location);
    // The card's upgrade starts: it gets the next card number. A location not seen before is
    // seen now; without a free slot it waits, and the start is refused.
    bool CardStarted(const std::string& location, Moment at);
    bool VersionKnown(const std::string& location, const std::string& version);
    bool StepShown(const std::string& location, const std::string& text);
    bool Progress(const std::string& location, int64_t sent, int64_t total, Moment at);
    // How the card's run ended (a child that crashed ends as failed, from the parent).
    bool CardEnded(const std::string& location, CardOutcome outcome, const std::string& message,
                   int exitCode, Moment at);
    // The location's ports are gone.
    bool CardRemoved(const std::string& location);
    // Time passes without progress: the speed of a stalled transfer falls.
    void TimePassed(Moment now);

    int SlotCount() const { return int(m_slots.size()); }
    const StationSlot& Slot(int index) const { return m_slots[size_t(index)].shown; }
    // The slot of the card at `location`; -1 when it has none.
    int SlotOf(const std::string& location) const;
    // Locations whose cards wait for a slot, first seen first.
    const std::vector<std::string>& LocationsWaiting() const { return m_waiting; }

    const StationTotals& Totals() const { return m_totals; }
    // From the first start to the last end; zero before a card ended.
    Moment Elapsed() const;
    // Completed and failed cards per location, for the summary.
    const std::map<std::string, LocationCounts>& CountsByLocation() const { return m_counts; }

    // What the window's header shows. The log path is empty when there is no log.
    void SetDataFolder(const std::string& folder);
    void SetImageVersions(const std::vector<std::string>& versions);
    void SetLogPath(const std::string& path);
    const std::string& DataFolder() const { return m_dataFolder; }
    const std::vector<std::string>& ImageVersions() const { return m_imageVersions; }
    const std::string& LogPath() const { return m_logPath; }

  private:
    struct Entry {
        StationSlot shown;
        bool present = false;  // the card's ports are there
        TransferRate rate;
    };

    bool IsFree(const Entry& entry) const;
    int SlotFor(const std::string& location) const;
    void Occupy(int index, const std::string& location);
    void Vacate(int index);
    void GiveToWaiting(int index);
    // The working slot of `location`, or null.
    Entry* WorkingEntry(const std::string& location);
    void ShowRate(Entry& entry);
    void Notify(StationChange::What what, int slot = -1);
    void NotifySlot(const Entry& entry);

    std::vector<Entry> m_slots;
    std::map<std::string, int> m_homes;  // the slot each location had last
    std::vector<std::string> m_waiting;
    StationTotals m_totals;
    Moment m_firstStart{0};
    Moment m_lastEnd{0};
    bool m_anyEnded = false;
    std::map<std::string, LocationCounts> m_counts;
    std::string m_dataFolder;
    std::vector<std::string> m_imageVersions;
    std::string m_logPath;
    StationListener m_listener;
};

}  // namespace ui
