#pragma once
// What the card answers to each datagram on its download port. Every answer is the 5-byte
// block 00 <code> 00 00 00 unless the script says otherwise; only byte 1 carries meaning.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "common/CardInterface.h"

namespace cardsim {

// The 5-byte block: byte 0 and bytes 2 to 4 are zero, byte 1 is the code.
std::vector<uint8_t> ReplyBlock(uint8_t code);

struct Reply {
    std::vector<uint8_t> bytes;  // written as they stand; empty: no answer
    bool accepted = false;       // the datagram's payload goes into flash
    bool disconnect = false;     // afterwards the download port goes away

    static Reply Code(uint8_t code);  // the 5-byte block; accepted when code is the ACK
    // The first `count` (1 to 4) bytes of the block: with 1 byte, byte 1 never arrives.
    static Reply Short(uint8_t code, size_t count);
    static Reply Silent();      // no answer at all
    static Reply Disconnect();  // no answer; the download port goes away
    // The same answer, and once the tool has read it the download port goes away.
    Reply ThenDisconnect() const;
};

class ReplyScript {
  public:
    // Data datagrams are numbered from 1 in the order received, resends included; frames
    // that fail to parse and the final datagram are not numbered.
    void Set(int frameNumber, Reply reply);
    void SetRange(int firstFrame, int lastFrame, const Reply& reply);
    // Frame k is accepted and acknowledged, then the download port goes away.
    void DisconnectAfter(int frameNumber);
    // For frames without their own entry; at start Code(DL_REPLY_ACK).
    void SetDefault(Reply reply);
    // For the final datagram (type 0xFF); at start Code(DL_REPLY_DONE).
    void SetFinal(Reply reply);

    const Reply& ForDataFrame(int frameNumber) const;
    const Reply& ForFinal() const { return m_final; }

  private:
    std::map<int, Reply> m_byFrame;
    Reply m_default = Reply::Code(card::DL_REPLY_ACK);
    Reply m_final = Reply::Code(card::DL_REPLY_DONE);
};

}  // namespace cardsim
