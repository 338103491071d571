#include "link/Slots.h"

SlotTable<WorkerThreadHandle> g_hSlotThread;
SlotTable<std::string> g_strSlotPort;
SlotTable<platform::SerialPortHandle> g_hSlotPort;

int ResetSlot(int slot, bool terminate) {
    if (terminate) {
        // The worker is stopped by asking it and closing its port: every pending read then ends
        // as aborted and every write as an invalid handle, so it makes no further use of it.
        if (WorkerThreadHandle worker = g_hSlotThread.Get(slot)) worker->RequestStop();
        if (!g_strSlotPort.Get(slot).empty()) {
            if (platform::SerialPortHandle port = g_hSlotPort.Get(slot)) port->Close();
        }
    }
    g_hSlotPort.Set(slot, nullptr);
    g_strSlotPort.Set(slot, std::string());
    g_hSlotThread.Set(slot, nullptr);
    return 1;
}

bool IsPortHeldBySlot(const std::string& name) {
    return !name.empty() && g_strSlotPort.Holds(name);
}

void ResetSlotTables() {
    g_hSlotThread.Clear();
    g_strSlotPort.Clear();
    g_hSlotPort.Clear();
}
