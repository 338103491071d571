#pragma once
// The tool's side of the simulated card in these tests: the card's port list on either link
// (in process, or a pty through the real serial backend), and frames built by the real frame
// builder.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cardsim/SimulatedCard.h"
#include "platform/SerialPort.h"

using Bytes = std::vector<uint8_t>;

// The card's tests run on every link this system has.
inline const auto kEveryLink = testing::ValuesIn(cardsim::AvailableLinks());
std::string LinkName(const testing::TestParamInfo<cardsim::Link>& info);

Bytes ToBytes(const std::string& text);

// Reads up to `size` bytes, waiting at most `boundMs` (real time) for all of them.
Bytes ReadSome(platform::SerialPort& port, size_t size, uint32_t boundMs = 5000);
bool WriteBytes(platform::SerialPort& port, const Bytes& bytes);

// The frame BuildDatagram makes for this datagram.
Bytes Frame(uint8_t type, uint32_t loadAddr, uint32_t runAddr, const Bytes& payload);

// Sends 0x7E every 10 ms until the card answers (at most `boundMs`); the answer, or empty.
Bytes Handshake(platform::SerialPort& port, uint32_t boundMs = 5000);

// Waits until the card is in `mode` (Normal or Download), then opens its port of that mode.
platform::SerialPortHandle OpenCardPort(cardsim::SimulatedCard& card, cardsim::CardMode mode,
                                        uint32_t boundMs = 5000);
