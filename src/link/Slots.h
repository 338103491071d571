#pragma once
// The eight download slots: a worker thread, the name of the download port it holds and the
// port's open handle. A slot holds a port while its name is recorded.

#include <array>
#include <mutex>
#include <string>

#include "link/WorkerThread.h"
#include "platform/SerialPort.h"

inline constexpr int kSlotCount = 8;

// One table of eight entries; every read sees a whole entry, the old one or the new one.
template <typename T>
class SlotTable {
  public:
    T Get(int slot) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries[slot];
    }
    void Set(int slot, T value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries[slot] = std::move(value);
    }
    // Whether any entry equals `value`.
    bool Holds(const T& value) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const T& entry : m_entries) {
            if (entry == value) return true;
        }
        return false;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.fill(T{});
    }

  private:
    mutable std::mutex m_mutex;
    std::array<T, kSlotCount> m_entries{};
};

extern SlotTable<WorkerThreadHandle> g_hSlotThread;
extern SlotTable<std::string> g_strSlotPort;  // names compared exactly, letter case included
extern SlotTable<platform::SerialPortHandle> g_hSlotPort;

// Empties a slot. With `terminate`, first asks its worker to stop and closes the port the slot
// holds, so the worker's pending I/O ends and it makes no further use of the port; it does not
// wait for the worker to end. Asking cannot fail, so the result is always 1 (entries emptied).
int ResetSlot(int slot, bool terminate);

// Whether a port name is held by any slot. An empty name is never held.
bool IsPortHeldBySlot(const std::string& name);

// Empties all three tables (tests).
void ResetSlotTables();
