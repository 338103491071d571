#include "support/ProcessState.h"

#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"
#include "platform/Platform.h"
#include "platform/PortHints.h"
#include "platform/PortSystem.h"
#include "ui/DownLoad_VarroDlg.h"

void ResetProcessState() {
    ResetSharedState();
    g_bImageVerified = false;
    ResetSlotTables();
    ResetTransferSettings();
    SetMainWindow(nullptr);
    platform::SetPortSystem(nullptr);
    platform::SetDataDir("");
    platform::SetTimeScale(1.0);
    platform::SetSleepFunction(nullptr);
    platform::SetTraceClock(nullptr);
    platform::SetOpenHintHook(nullptr);
}
