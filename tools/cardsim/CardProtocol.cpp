// What the card does with the bytes it receives on its ports.

#include "cardsim/CardImpl.h"
#include "common/CardInterface.h"

namespace cardsim {

// True lets ReadFrom go on emptying the port, also when the bytes are dropped because the port is
// leaving. False means that the caller must stop using `port`.
bool SimulatedCard::Impl::HandleInput(SimPort& port, const uint8_t* data, size_t size) {
    if (port.leaving) return true;  // decided to go away: takes nothing more
    switch (port.role) {
        case PortRole::At:
            return HandleAtInput(port, data, size);
        case PortRole::Download:
            return HandleDownloadInput(port, data, size);
        case PortRole::Decoy:
            return true;  // takes everything, answers nothing
    }
    return true;
}

// Lines that follow a download mode command in the same chunk are not handled, as the splitter's
// port no longer exists.
bool SimulatedCard::Impl::HandleAtInput(SimPort& port, const uint8_t* data, size_t size) {
    for (const std::string& line : port.lines.Feed(data, size)) {
        if (!HandleAtLine(port, line)) return false;
    }
    return true;
}

bool SimulatedCard::Impl::HandleAtLine(SimPort& port, const std::string& line) {
    transcript.atCommands.push_back(line);
    if (line == kVersionQueryLine) {
        ++transcript.versionQueries;
        AnswerVersionQuery(port);
        return true;
    }
    if (line == kDownloadModeLine) {
        ++transcript.downloadModeCommands;
        if (!config.switchOnDownloadCommand) return true;
        SwitchToDownloadMode();
        // SwitchToDownloadMode has destroyed `port`, so the reference is dead from here on.
        return false;
    }
    ++transcript.otherAtCommands;
    return true;
}

// Splits the reply into pieces, each queued behind the last. Ten bytes with a piece size of 4 go
// out as 4, 4 and 2; with a pause of 20 ms they are due at 0, 20 and 40 ms, before scaling. A
// piece size of 0 sends the reply whole.
void SimulatedCard::Impl::AnswerVersionQuery(SimPort& port) {
    const std::string reply = VersionReplyBytes(config);
    const size_t piece = config.replyPieceSize == 0 ? reply.size() : config.replyPieceSize;
    for (size_t at = 0; at < reply.size(); at += piece) {
        const std::string part = reply.substr(at, piece);
        QueueOutput(port, std::vector<uint8_t>(part.begin(), part.end()),
                    at == 0 ? 0 : config.replyPiecePauseMs, false);
    }
}

// The AT port goes at once and the download port comes after the reboot delay. The action
// remembers the epoch: if it was 4 and an unplug has made it 5, the reboot does nothing. The epoch
// is read before Plug, which raises it again.
void SimulatedCard::Impl::SwitchToDownloadMode() {
    RemoveCardPorts();
    const uint64_t epoch = ++m_epoch;
    transcript.mode = CardMode::Rebooting;
    Schedule(Clock::now() + ScaledDelay(config.rebootDelayMs), [this, epoch] {
        if (epoch != m_epoch) return;  // unplugged or plugged meanwhile
        if (!Plug(CardMode::Download)) transcript.mode = CardMode::Unplugged;
    });
}

// The handshake and the first frame may share a chunk: with five bytes of noise and the handshake
// byte at index 5, `used` is 6 and the parser gets the rest. Until the handshake is done the
// parser sees nothing.
bool SimulatedCard::Impl::HandleDownloadInput(SimPort& port, const uint8_t* data, size_t size) {
    const size_t used = port.handshakeDone ? 0 : TakeHandshake(port, data, size);
    if (!port.handshakeDone) return true;
    // The parser's count runs on, so only the difference belongs to this chunk.
    const size_t emptyBefore = port.parser.EmptyFrames();
    std::vector<ParsedFrame> frames = port.parser.Feed(data + used, size - used);
    transcript.emptyFrames += port.parser.EmptyFrames() - emptyBefore;
    for (ParsedFrame& frame : frames) {
        if (!HandleFrame(port, frame)) return false;
    }
    return true;
}

// Returns how many bytes the handshake took: up to and including the answered 0x7E.
size_t SimulatedCard::Impl::TakeHandshake(SimPort& port, const uint8_t* data, size_t size) {
    // One reading of the clock judges the whole chunk. A handshake byte that came too early is
    // counted but not remembered, so the tool has to send another once the port is ready.
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != card::kHandshakeByte) continue;  // noise before the handshake
        if (now < port.readyAt) {
            ++transcript.handshakeBytesIgnored;
            continue;
        }
        port.handshakeDone = true;
        ++transcript.handshakeReplies;
        QueueOutput(port, ReplyBlock(card::DL_REPLY_READY), 0, false);
        return i + 1;
    }
    return size;
}

// Chooses the reply, records it, then queues it. Only data frames bear the flash write delay;
// resend requests and final replies are queued without one.
bool SimulatedCard::Impl::HandleFrame(SimPort& port, ParsedFrame& frame) {
    FrameRecord record;
    record.status = frame.status;
    Reply reply;
    uint32_t delayMs = 0;
    if (frame.status != FrameStatus::Ok) {
        // A damaged frame is asked for again.
        ++transcript.badFrames;
        reply = Reply::Code(card::DL_REPLY_RESEND);
    } else if (frame.datagram.type == card::kFinalDatagramType) {
        reply = DecideFinalReply();
    } else {
        reply = DecideDataReply(frame.datagram, record);
        delayMs = config.flashWriteDelayMs;
    }
    // A damaged frame's record keeps default values here, as its datagram cannot be relied on.
    if (frame.status == FrameStatus::Ok) {
        record.type = frame.datagram.type;
        record.loadAddr = frame.datagram.loadAddr;
        record.runAddr = frame.datagram.runAddr;
        record.payloadLength = frame.datagram.payload.size();
    }
    // The record takes its copy of the bytes before they are moved into the output queue below.
    record.reply = reply.bytes;
    record.disconnected = reply.disconnect;
    // Set at once, though the port itself stays until the tool has read the answer; input arriving
    // in between is dropped by HandleInput.
    port.leaving = reply.disconnect;
    transcript.frames.push_back(std::move(record));
    QueueOutput(port, std::move(reply.bytes), delayMs, reply.disconnect);
    // After a disconnect nothing more is taken from the port.
    return !reply.disconnect;
}

// Numbers data frames from 1, counting refused ones too, so a frame sent again gets the next
// number. If frame 3 is refused, its repeat is number 4 and gets the reply configured for 4. Only
// an accepted frame reaches the flash.
Reply SimulatedCard::Impl::DecideDataReply(const ParsedDatagram& datagram, FrameRecord& record) {
    record.dataFrameNumber = ++transcript.dataFrames;
    Reply reply = config.replies.ForDataFrame(record.dataFrameNumber);
    if (reply.accepted) {
        flash.Write(datagram.type, datagram.loadAddr, datagram.runAddr, datagram.payload.data(),
                    datagram.payload.size());
        record.accepted = true;
    }
    return reply;
}

Reply SimulatedCard::Impl::DecideFinalReply() {
    ++transcript.finalFrames;
    Reply reply = config.replies.ForFinal();
    // The size test must come first, since a configured reply may be too short to hold a code. The
    // transfer counts as complete only when the card answers done, not when the final frame
    // arrives.
    if (reply.bytes.size() > card::kReplyCodeIndex &&
        reply.bytes[card::kReplyCodeIndex] == card::DL_REPLY_DONE) {
        transcript.complete = true;
    }
    return reply;
}

}  // namespace cardsim
