#pragma once
// Which of the card's ports a port is, by the description the card gives it.

#include <string>

#include "platform/PortSystem.h"

namespace station {

enum class PortRole { Other, AtPort, DownloadPort };

// The card's port that `description` names, if any.
PortRole RoleOf(const std::string& description);
// Whether any port of the card is present (one card after another waits for the card to go).
bool CardPresent(platform::PortSystem& ports);

}  // namespace station
