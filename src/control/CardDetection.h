#pragma once

#include <cstdint>

#include "platform/SerialPort.h"

inline constexpr int AT_LINE_SIZE = 30;

// Bounds of one reply line on the AT port. A one-byte wait ends after kAtByteWaitMs with no
// byte; kAtLineSilenceMs of such waits within one line means the card is not answering.
inline constexpr uint32_t kAtByteWaitMs = 100;
inline constexpr uint32_t kAtLineSilenceMs = 5000;
inline constexpr int kAtLineEmptyWaitLimit = int(kAtLineSilenceMs / kAtByteWaitMs);
// Failed or aborted one-byte reads (10 ms apart) within one line before the port counts as gone.
inline constexpr int kAtReadFailureLimit = 50;
inline constexpr uint32_t kAtReadRetryMs = 10;

// ReadAtLine's results other than the index of the line's final LF (which is at least 3).
inline constexpr int kAtLineSilent = -1;    // no complete line within the silence bound
inline constexpr int kAtLineTooLong = -2;   // AT_LINE_SIZE - 1 bytes without the closing LF
inline constexpr int kAtLinePortLost = -3;  // reads kept failing: the port has gone

// Starts DetectionThread and shows "设备检测中..." on the main label.
void StartDetection();
// Finds the card on its AT port, reads its version, has the image accepted and switches the
// card into download mode; then starts over. Never returns.
uint32_t DetectionThread(void* unused);
// Reads one reply line (up to the first LF from index 3 on) into `out` (`size` bytes, at most
// AT_LINE_SIZE are used), NUL-terminated; returns the index of that LF, or one of the negative
// results above with what was received so far in `out`, NUL-terminated.
int ReadAtLine(platform::SerialPort& port, char* out, int size);
