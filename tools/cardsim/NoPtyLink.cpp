// Systems without POSIX ptys: only the in-process link. A Windows program reaches the card
// through COM ports instead (tests/wine lends the card's ports as COM ports).

#include "cardsim/CardLink.h"

namespace cardsim {

std::unique_ptr<CardLink> MakePtyLink(std::string& error) {
    error = "the pty link needs POSIX ptys; the in-process link runs everywhere";
    return nullptr;
}

std::vector<Link> AvailableLinks() {
    return {Link::InProcess};
}

}  // namespace cardsim
