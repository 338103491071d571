/*
 * Tracks cards by port location as their slots go from Waiting to Working and then to Completed or
 * Failed. A card that finds no free slot queues in m_waiting until CardEnded or CardRemoved frees
 * one. An entry's present flag tells whether the port is there now; a working card keeps its slot
 * while absent, because it reboots during the upgrade. m_homes remembers the slot a location last
 * had, so that a returning card tends to get the same row. The listener is called directly from
 * the method that made the change.
 */
#include "ui/StationModel.h"

#include <algorithm>

#include "link/Percentage.h"

namespace ui {

namespace {

bool IsFinished(SlotState state) {
    return state == SlotState::Completed || state == SlotState::Failed;
}

}  // namespace

// At least one slot exists: a request for 0 gives 1, and one above kMaxSlots gives kMaxSlots. No
// method here resizes the vector, so indices and pointers into it stay valid.
StationModel::StationModel(int slots) : m_slots(size_t(std::clamp(slots, 1, kMaxSlots))) {}

// Returns true when the sighting changed something, and false for an empty location, a card
// already present or one already queued.
bool StationModel::CardSeen(const std::string& location) {
    // Ports without a location cannot be told apart after the reboot.
    if (location.empty()) return false;
    const int index = SlotOf(location);
    if (index >= 0) {
        Entry& entry = m_slots[size_t(index)];
        if (entry.present) return false;
        entry.present = true;  // back from the reboot
        // The card ended while away: this is the next card at the location.
        if (IsFinished(entry.shown.state)) Occupy(index, location);
        return true;
    }
    if (std::find(m_waiting.begin(), m_waiting.end(), location) != m_waiting.end()) return false;
    const int free = SlotFor(location);
    if (free < 0) {
        m_waiting.push_back(location);
        Notify(StationChange::What::Waiting);
        return true;
    }
    Occupy(free, location);
    return true;
}

bool StationModel::CardStarted(const std::string& location, Moment at) {
    // The result is ignored, since the card has usually been seen already; this covers a start
    // that comes first. A card that only got a place in the queue has no slot and is refused
    // below.
    CardSeen(location);
    const int index = SlotOf(location);
    if (index < 0 || m_slots[size_t(index)].shown.state != SlotState::Waiting) return false;
    StationSlot& slot = m_slots[size_t(index)].shown;
    slot.state = SlotState::Working;
    // Cards are numbered from 1 in the order they start. From here on, started equals inProgress
    // plus completed plus failed, which CardEnded keeps true.
    slot.card = ++m_totals.started;
    ++m_totals.inProgress;
    if (m_totals.started == 1) m_firstStart = at;
    NotifySlot(m_slots[size_t(index)]);
    Notify(StationChange::What::Totals);
    return true;
}

bool StationModel::VersionKnown(const std::string& location, const std::string& version) {
    // Reports count only while the card is working; one that comes before its start or after its
    // end is dropped.
    Entry* entry = WorkingEntry(location);
    if (entry == nullptr) return false;
    entry->shown.version = version;
    NotifySlot(*entry);
    return true;
}

bool StationModel::StepShown(const std::string& location, const std::string& text) {
    Entry* entry = WorkingEntry(location);
    if (entry == nullptr) return false;
    entry->shown.step = text;
    NotifySlot(*entry);
    return true;
}

bool StationModel::Progress(const std::string& location, int64_t sent, int64_t total, Moment at) {
    Entry* entry = WorkingEntry(location);
    if (entry == nullptr) return false;
    StationSlot& slot = entry->shown;
    slot.sent = sent;
    slot.total = total;
    // The bar runs from 0 to 100, so a percentage outside that range is held at its limit.
    slot.percent = std::clamp(PercentageSent(sent, total), 0, 100);
    entry->rate.Add(at, sent);
    ShowRate(*entry);
    NotifySlot(*entry);
    return true;
}

bool StationModel::CardEnded(const std::string& location, CardOutcome outcome,
                             const std::string& message, int exitCode, Moment at) {
    Entry* entry = WorkingEntry(location);
    if (entry == nullptr) return false;
    StationSlot& slot = entry->shown;
    const bool completed = outcome == CardOutcome::Completed;
    slot.state = completed ? SlotState::Completed : SlotState::Failed;
    slot.message = message;
    slot.exitCode = exitCode;
    // An ended card has no speed or time left to show, and the cleared rate keeps nothing of this
    // run.
    slot.bytesPerSecond.reset();
    slot.secondsLeft.reset();
    entry->rate.Reset();
    --m_totals.inProgress;
    ++(completed ? m_totals.completed : m_totals.failed);
    ++(completed ? m_counts[location].completed : m_counts[location].failed);
    m_lastEnd = at;
    m_anyEnded = true;
    NotifySlot(*entry);
    Notify(StationChange::What::Totals);
    // A card that is away at its end has already had its removal reported, so its slot is handed
    // on here. A card still in its port keeps the slot, with its result, until CardRemoved.
    if (!entry->present) GiveToWaiting(int(entry - m_slots.data()));
    return true;
}

bool StationModel::CardRemoved(const std::string& location) {
    // A queued card holds no slot, so dropping it from the queue is enough.
    const auto waiting = std::find(m_waiting.begin(), m_waiting.end(), location);
    if (waiting != m_waiting.end()) {
        m_waiting.erase(waiting);
        Notify(StationChange::What::Waiting);
        return true;
    }
    const int index = SlotOf(location);
    if (index < 0 || !m_slots[size_t(index)].present) return false;
    Entry& entry = m_slots[size_t(index)];
    if (entry.shown.state == SlotState::Working) {
        entry.present = false;  // the reboot, or a card pulled out: its end will tell
        return true;
    }
    // The slot is emptied first, so the row is cleared even when no card waits to take it.
    Vacate(index);
    GiveToWaiting(index);
    return true;
}

void StationModel::TimePassed(Moment now) {
    for (Entry& entry : m_slots) {
        if (entry.shown.state != SlotState::Working || entry.rate.Empty()) continue;
        // Only a moment later than the last sample is added, which keeps the samples in time
        // order.
        if (now <= entry.rate.LastMoment()) continue;
        const auto speed = entry.shown.bytesPerSecond;
        const auto left = entry.shown.secondsLeft;
        // Repeats the last byte count at the later moment, so the rate sees time pass without
        // bytes when a card stalls.
        entry.rate.Add(now, entry.rate.LastSent());
        ShowRate(entry);
        if (speed != entry.shown.bytesPerSecond || left != entry.shown.secondsLeft)
            NotifySlot(entry);
    }
}

int StationModel::SlotOf(const std::string& location) const {
    // Empty slots have an empty location, so without this check an empty argument would match the
    // first of them.
    if (location.empty()) return -1;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].shown.location == location) return int(i);
    return -1;
}

Moment StationModel::Elapsed() const {
    // Measures from the first start to the latest end: a start at 10 and a last end at 70 give 60.
    // It stays 0 until a card has ended.
    return m_anyEnded ? m_lastEnd - m_firstStart : Moment{0};
}

void StationModel::SetDataFolder(const std::string& folder) {
    if (folder == m_dataFolder) return;
    m_dataFolder = folder;
    Notify(StationChange::What::Header);
}

void StationModel::SetImageVersions(const std::vector<std::string>& versions) {
    if (versions == m_imageVersions) return;
    m_imageVersions = versions;
    Notify(StationChange::What::Header);
}

void StationModel::SetLogPath(const std::string& path) {
    if (path == m_logPath) return;
    m_logPath = path;
    Notify(StationChange::What::Header);
}

bool StationModel::IsFree(const Entry& entry) const {
    // A finished card still in its port holds its slot; once it is gone, the result may be
    // overwritten by another card.
    return entry.shown.state == SlotState::Empty ||
           (IsFinished(entry.shown.state) && !entry.present);
}

// The location's own slot when it is free; else a free slot no location had, so that the
// slots keep matching the ports they were first used for; else any free slot.
int StationModel::SlotFor(const std::string& location) const {
    const auto home = m_homes.find(location);
    if (home != m_homes.end() && IsFree(m_slots[size_t(home->second)])) return home->second;
    int anyFree = -1;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!IsFree(m_slots[i])) continue;
        const bool someonesHome = std::any_of(m_homes.begin(), m_homes.end(),
                                              [i](const auto& h) { return h.second == int(i); });
        // If slot 0 is free but is A's home, and slot 1 is free and nobody's, a new location B
        // passes over 0 and gets 1. When every free slot is someone's home, the lowest one is
        // taken.
        if (!someonesHome) return int(i);
        if (anyFree < 0) anyFree = int(i);
    }
    return anyFree;
}

void StationModel::Occupy(int index, const std::string& location) {
    Entry& entry = m_slots[size_t(index)];
    // Resetting the whole entry drops the previous card's version, message, progress and rate.
    entry = Entry{};
    entry.shown.state = SlotState::Waiting;
    entry.shown.location = location;
    entry.present = true;
    // A location placed in another slot gets that one as its new home. Several locations can share
    // a home, as the earlier owner's entry is not removed.
    m_homes[location] = index;
    NotifySlot(entry);
}

void StationModel::Vacate(int index) {
    m_slots[size_t(index)] = Entry{};
    NotifySlot(m_slots[size_t(index)]);
}

// A location whose own slot this is goes first; else the one that has waited longest.
void StationModel::GiveToWaiting(int index) {
    if (m_waiting.empty()) return;
    auto next = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const std::string& l) {
        const auto home = m_homes.find(l);
        return home != m_homes.end() && home->second == index;
    });
    if (next == m_waiting.end()) next = m_waiting.begin();
    // Copied before the erase, which destroys the string that next points to.
    const std::string location = *next;
    m_waiting.erase(next);
    Notify(StationChange::What::Waiting);
    Occupy(index, location);
}

StationModel::Entry* StationModel::WorkingEntry(const std::string& location) {
    const int index = SlotOf(location);
    if (index < 0 || m_slots[size_t(index)].shown.state != SlotState::Working) return nullptr;
    return &m_slots[size_t(index)];
}

void StationModel::ShowRate(Entry& entry) {
    StationSlot& slot = entry.shown;
    slot.bytesPerSecond = entry.rate.BytesPerSecond();
    // Without a known total there is nothing to measure the remaining bytes against, so no time is
    // shown.
    slot.secondsLeft =
        slot.total > 0 ? entry.rate.SecondsLeft(slot.total) : std::optional<int64_t>{};
}

void StationModel::Notify(StationChange::What what, int slot) {
    // The window clears its listener with an empty function, and calling an empty std::function
    // would throw.
    if (m_listener) m_listener(StationChange{what, slot});
}

void StationModel::NotifySlot(const Entry& entry) {
    // The index comes from the entry's address, so the argument must be an element of m_slots and
    // not a copy.
    Notify(StationChange::What::Slot, int(&entry - m_slots.data()));
}

}  // namespace ui
