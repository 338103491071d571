#include "upgrade/ExitCodes.h"

namespace cli {

int ExitCodeOf(std::optional<UpgradeOutcome> outcome) {
    if (!outcome) return kExitFailed;
    switch (*outcome) {
        case UpgradeOutcome::Completed:
            return kExitCompleted;
        case UpgradeOutcome::VersionUnreadable:
        case UpgradeOutcome::VersionUnsupported:
            return kExitCardNotReady;
        case UpgradeOutcome::ImageMissing:
        case UpgradeOutcome::ImageUnreadable:
        case UpgradeOutcome::ImageCrcError:
        case UpgradeOutcome::DateDeclined:
            return kExitImageRefused;
        case UpgradeOutcome::PortNotOpened:
        case UpgradeOutcome::LinkError:
        case UpgradeOutcome::DeviceError:
        case UpgradeOutcome::FinalReplyError:
        case UpgradeOutcome::Cancelled:
            break;
    }
    return kExitFailed;
}

const char* OutcomeWord(std::optional<UpgradeOutcome> outcome) {
    if (!outcome) return "unknown";
    switch (*outcome) {
        case UpgradeOutcome::Completed:
            return "completed";
        case UpgradeOutcome::VersionUnreadable:
            return "version-unreadable";
        case UpgradeOutcome::VersionUnsupported:
            return "version-unsupported";
        case UpgradeOutcome::ImageMissing:
            return "image-missing";
        case UpgradeOutcome::ImageUnreadable:
            return "image-unreadable";
        case UpgradeOutcome::ImageCrcError:
            return "image-crc-error";
        case UpgradeOutcome::DateDeclined:
            return "date-declined";
        case UpgradeOutcome::PortNotOpened:
            return "port-not-opened";
        case UpgradeOutcome::LinkError:
            return "link-error";
        case UpgradeOutcome::DeviceError:
            return "device-error";
        case UpgradeOutcome::FinalReplyError:
            return "final-reply-error";
        case UpgradeOutcome::Cancelled:
            return "cancelled";
    }
    return "unknown";
}

}  // namespace cli
