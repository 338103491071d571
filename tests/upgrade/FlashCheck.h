#pragma once
// Whether a simulated card's flash holds the image of its version, as the whole-run tests of
// the command line and of the stations check each card they wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliScenario.h"
#include "cardsim/SimulatedCard.h"

// Whether the card's flash holds the segments of its version's image, each whole at the start
// of an extent of its own (the last datagram of a segment is written whole, padded).
inline testing::AssertionResult FlashHoldsImage(const cardsim::SimulatedCard& card,
                                                const std::string& version) {
    const std::vector<cardsim::FlashExtent> extents = card.FlashExtents();
    std::vector<std::vector<uint8_t>> written;
    for (const cardsim::FlashExtent& extent : extents) {
        written.push_back(card.ReadFlash(extent.addr, size_t(extent.length)));
    }
    const std::vector<std::vector<uint8_t>> segments = CliScenario::Segments(version);
    if (written.size() != segments.size()) {
        return testing::AssertionFailure() << written.size() << " extents written";
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto holds = [&](const std::vector<uint8_t>& bytes) {
            return bytes.size() >= segments[i].size() &&
                   std::equal(segments[i].begin(), segments[i].end(), bytes.begin());
        };
        if (std::find_if(written.begin(), written.end(), holds) == written.end()) {
            testing::AssertionResult failure = testing::AssertionFailure();
            failure << "segment " << i << " of " << version << " (" << segments[i].size()
                    << " bytes) not in the flash; extents:";
            for (const cardsim::FlashExtent& extent : extents) {
                failure << " " << extent.addr << "+" << extent.length;
            }
            return failure;
        }
    }
    return testing::AssertionSuccess();
}
