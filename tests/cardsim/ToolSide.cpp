/*
 * Gives the card tests the tool's half of the link: it finds and opens the card's port, performs
 * the handshake, builds frames and moves bytes. A test usually calls OpenCardPort, then Handshake,
 * then writes what Frame returns. The helpers keep no state between calls.
 */
#include "ToolSide.h"

#include "common/CardInterface.h"
#include "link/Datagram.h"

std::string LinkName(const testing::TestParamInfo<cardsim::Link>& info) {
    return info.param == cardsim::Link::Pty ? "Pty" : "InProcess";
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes ReadSome(platform::SerialPort& port, size_t size, uint32_t boundMs) {
    Bytes buffer(size);
    port.StartRead(buffer.data(), size, boundMs);
    const platform::ReadResult result = port.WaitRead();
    buffer.resize(result.count);
    return buffer;
}

bool WriteBytes(platform::SerialPort& port, const Bytes& bytes) {
    return port.Write(bytes.data(), bytes.size()) == platform::WriteResult::Done;
}

Bytes Frame(uint8_t type, uint32_t loadAddr, uint32_t runAddr, const Bytes& payload) {
    DatagramDesc desc;
    desc.byType = type;
    desc.dwLoadAddr = loadAddr;
    desc.dwRunAddr = runAddr;
    desc.pPayload = payload.data();
    desc.nLength = int32_t(payload.size());
    // Sized for the worst case, as stuffing can lengthen the frame; BuildDatagram returns the
    // length really used.
    Bytes frame(size_t(MaxFrameLength(desc.nLength)));
    frame.resize(size_t(BuildDatagram(frame.data(), desc)));
    return frame;
}

Bytes Handshake(platform::SerialPort& port, uint32_t boundMs) {
    constexpr uint32_t kPassMs = 10;
    Bytes reply(card::kReplySize);
    size_t got = 0;
    for (uint32_t waited = 0; waited < boundMs && got < reply.size(); waited += kPassMs) {
        if (!WriteBytes(port, {card::kHandshakeByte})) return {};
        // Continues behind the bytes already received, so a reply may arrive in pieces over
        // several passes. If time runs out midway, the partial reply is returned and callers must
        // check its size.
        port.StartRead(reply.data() + got, reply.size() - got, kPassMs);
        got += port.WaitRead().count;
    }
    reply.resize(got);
    return reply;
}

platform::SerialPortHandle OpenCardPort(cardsim::SimulatedCard& card, cardsim::CardMode mode,
                                        uint32_t boundMs) {
    if (!card.WaitForMode(mode, boundMs)) return nullptr;
    const std::string path =
        mode == cardsim::CardMode::Normal ? card.AtPortPath() : card.DownloadPortPath();
    for (const platform::PortInfo& port : card.ListPorts()) {
        // Opens by name, since the path just identifies the port in the list.
        if (port.devicePath == path) return card.OpenPort(port.name);
    }
    return nullptr;
}
