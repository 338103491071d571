#pragma once
// One pty pair as the card holds it: the master in raw mode and non-blocking, plus a slave fd
// kept open so that the master sees no hang-up between the tool's opens.

#include <string>

namespace cardsim {

struct PtyPair {
    int master = -1;
    int heldSlave = -1;
    std::string slavePath;
};

// False with the reason in `error` when no pty can be had.
bool OpenPtyPair(PtyPair& pair, std::string& error);
// Closes the master first, so that the tool's open slave reports the port gone.
void ClosePtyPair(PtyPair& pair);

// Before the tool opens the slave afresh: drop what the card sent that nobody read (a
// re-opened tty starts empty; what the tool sent still reaches the card) and the exclusive
// flag of the tool's last open (the held fd keeps the tty alive).
void PrepareFreshOpen(const PtyPair& pair);
// Bytes the card wrote that the tool has not read yet.
int UnreadBySlave(const PtyPair& pair);

}  // namespace cardsim
