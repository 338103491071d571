#pragma once

#include <cstdint>

struct DownloadJob;

// Thread entry of the slot-0 worker: finds and opens the download port, runs the transfer.
uint32_t SlotWorkerProc0(DownloadJob* job);
// Up to five attempts to find and open the slot's download port. 1 when open.
int OpenSlotPort(DownloadJob* job, int slot);
// One attempt: waits for a free download port, records its name, opens it. 1 when open.
int OpenUsbvcomVarro(int slot);
