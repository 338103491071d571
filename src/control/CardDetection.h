#pragma once

#include <cstdint>

#include "platform/SerialPort.h"

inline constexpr int AT_LINE_SIZE = 30;

// Starts DetectionThread and shows "设备检测中..." on the main label.
void StartDetection();
// Finds the card on its AT port, reads its version, has the image accepted and switches the
// card into download mode; then starts over. Never returns.
uint32_t DetectionThread(void* unused);
// Reads one reply line (up to the first LF from index 3 on) into `out`, NUL-terminated;
// returns the index of that LF.
int ReadAtLine(platform::SerialPort& port, char* out, int size);
