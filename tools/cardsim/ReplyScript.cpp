/*
 * Builds the card's answers and looks them up by data frame number. A frame without an entry of
 * its own gets the default reply, and setting a frame again replaces its earlier entry.
 */
#include "cardsim/ReplyScript.h"

#include <algorithm>

#include "common/CardInterface.h"

namespace cardsim {

std::vector<uint8_t> ReplyBlock(uint8_t code) {
    std::vector<uint8_t> block(card::kReplySize, 0x00);
    block[card::kReplyCodeIndex] = code;
    return block;
}

Reply Reply::Code(uint8_t code) {
    Reply reply;
    reply.bytes = ReplyBlock(code);
    // Any other code is sent but leaves the payload out of flash.
    reply.accepted = code == card::DL_REPLY_ACK;
    return reply;
}

Reply Reply::Short(uint8_t code, size_t count) {
    Reply reply = Code(code);
    // Clamped to 1 to 4 bytes, so 0 gives 1 and 9 gives 4. `accepted` still follows the code: a
    // shortened ACK counts as accepted.
    reply.bytes.resize(std::clamp<size_t>(count, 1, card::kReplySize - 1));
    return reply;
}

Reply Reply::Silent() {
    return Reply{};
}

Reply Reply::Disconnect() {
    Reply reply;
    reply.disconnect = true;
    return reply;
}

Reply Reply::ThenDisconnect() const {
    Reply reply = *this;
    reply.disconnect = true;
    return reply;
}

void ReplyScript::Set(int frameNumber, Reply reply) {
    m_byFrame[frameNumber] = std::move(reply);
}

void ReplyScript::SetRange(int firstFrame, int lastFrame, const Reply& reply) {
    // Both ends are included; a range whose last frame is below its first sets nothing.
    for (int frame = firstFrame; frame <= lastFrame; ++frame) m_byFrame[frame] = reply;
}

void ReplyScript::DisconnectAfter(int frameNumber) {
    Set(frameNumber, Reply::Code(card::DL_REPLY_ACK).ThenDisconnect());
}

void ReplyScript::SetDefault(Reply reply) {
    m_default = std::move(reply);
}

void ReplyScript::SetFinal(Reply reply) {
    m_final = std::move(reply);
}

const Reply& ReplyScript::ForDataFrame(int frameNumber) const {
    const auto found = m_byFrame.find(frameNumber);
    return found == m_byFrame.end() ? m_default : found->second;
}

}  // namespace cardsim
