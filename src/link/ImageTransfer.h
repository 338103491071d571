#pragma once

#include <cstdint>
#include <string>

#include "platform/SerialPort.h"

class WindowPort;

// How long a reply read waits for the card, which writes a whole datagram to flash before it
// answers. A read that delivers nothing within it counts as the card not answering.
inline constexpr uint32_t kReplyReadTimeoutMs = 10000;

// What the completed upgrade says in its last box, before the process ends.
inline constexpr char kCompletedText[] = "固件升级完成.\r\n请重新插拔数据卡!";

// Streams the image to the card on an open download port: handshake, every present segment
// in datagrams of g_nPayloadSize bytes, the final datagram. Returns 0 when the transfer ended
// without success; a completed download ends the process with exit code 0.
int DownloadImage(platform::SerialPortHandle port, WindowPort* window, const std::string& imagePath,
                  int slot);
