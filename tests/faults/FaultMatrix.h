#pragma once
// The fault matrix: for each phase of an upgrade and each fault the card, the link or the
// files can show, how the whole program (the demo: the real window and core on the simulated
// card, offscreen) ends. One table serves the matrix tests and the soak.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DemoScenario.h"

namespace faults {

// A case that does not end by itself: the window is closed as a user would, and the program
// then ends with 0.
inline constexpr int kKeepsRunning = -1;
// A case that keeps running is closed this long (real time) after its last step: at the
// matrix's time scale that is 16 s of the program's own time, in which the supervisor would
// have seen a failure sixteen times over.
inline constexpr int kCloseAfterMs = 800;

// What the card's flash holds once the card has completed.
enum class Flash {
    NotChecked,     // the card never completes
    HoldsImage,     // every segment at its load address, byte for byte
    LacksDatagram,  // the tool completed although the card refused a datagram
};

struct FaultCase {
    // Every member has a default, so that a cell names only what it needs.
    std::string name = {};                  // unique; a test name
    std::string phase = {};                 // where in the upgrade the fault strikes
    std::string fault = {};                 // what goes wrong
    std::vector<std::string> options = {};  // the demo's, on top of the data folder
    std::function<void(const e2e::DemoScenario&)> prepare = {};  // changes to the files
    int exitCode = 0;                                            // 0 or 1, or kKeepsRunning
    std::string closeAfterStep = {};  // kKeepsRunning: the window closes a while after this step
    int closeAfterMs = kCloseAfterMs;
    std::vector<std::string> texts = {};      // on stderr, in this order
    std::vector<std::string> alsoShown = {};  // on stderr, in any order: traces of two threads
    std::vector<std::string> absent = {};     // nowhere on stderr
    Flash flash = Flash::NotChecked;
    std::string note = {};  // why a cell ends the way it does, where that is not plain
};

void PrintTo(const FaultCase& c, std::ostream* os);

// Every case of the matrix.
const std::vector<FaultCase>& FaultCases();

// One run of a case and its verdict.
struct CaseRun {
    ChildResult result;
    std::string failure;  // empty: the case ended as expected
    double seconds = 0;   // wall time of the run
};

// Runs the case through the demo in a folder of its own and judges how it ended.
CaseRun RunCase(const FaultCase& c);

}  // namespace faults
