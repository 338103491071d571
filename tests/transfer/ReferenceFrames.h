#pragma once
// What the transfer must put on the wire for an image, worked out the plain way, apart from
// the tool's own code: the image layout written out here, a zeroed data buffer that each
// chunk's bytes are read into, the unstuffed datagram in a buffer of its own, the bit-by-bit
// CRC, and stuffing one byte at a time.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/TransferSettings.h"

using Bytes = std::vector<uint8_t>;

// Every data frame in order, then the final frame; where the file ends early, the frames
// before that point only.
std::vector<Bytes> ReferenceFrames(const Bytes& image, const SegmentAddresses& addresses,
                                   uint32_t payloadSize);

// Whether `writes` are handshake bytes, then `frames` in order, each written once more for
// every resend, up to wherever the transfer ended.
::testing::AssertionResult WritesFollowFrames(const std::vector<Bytes>& writes,
                                              const std::vector<Bytes>& frames);
