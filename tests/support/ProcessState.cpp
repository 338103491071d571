#include "support/ProcessState.h"

#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"
#include "platform/PortHints.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"

void ResetProcessState() {
    ResetSharedState();
    ResetSlotTables();
    ResetTransferSettings();
    SetMainWindow(nullptr);
    platform::SetPortSystem(nullptr);
    platform::SetDataDir("");
    platform::SetTimeScale(1.0);
    platform::SetOpenHintHook(nullptr);
}
