#pragma once
// A real pseudo-terminal pair for serial tests: the tool opens the slave through the serial
// backend, the test plays the card on the master.

#include <cstdint>
#include <string>
#include <vector>

class PtyPair {
  public:
    // Raw: the card's side in raw mode, as a test of the protocol wants it. AsKernelGives: the
    // line settings a new pty has (canonical, echo, CR/LF rewriting), so that a test can see
    // what the tool's side sets. A pty's two ends share one set of line settings.
    enum class Line { Raw, AsKernelGives };
    explicit PtyPair(Line line = Line::Raw);  // aborts the test program when no pty can be had
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }

    // Writes every byte to the master (the card sending to the tool).
    void Send(const std::vector<uint8_t>& bytes);
    // Up to `count` bytes the tool wrote, waiting at most `boundMs` in all (real time).
    std::vector<uint8_t> Receive(size_t count, int boundMs = 10000);
    // The card goes away.
    void CloseMaster();

  private:
    int m_master = -1;
    std::string m_slavePath;
};

// All 256 byte values, in order.
std::vector<uint8_t> AllByteValues();

// Waits (bounded) until the thread `tid` of this process sleeps in the kernel, e.g. blocked in
// poll(); false when the bound passed first.
bool WaitUntilThreadSleeps(int tid, int boundMs = 10000);
// The calling thread's id, for WaitUntilThreadSleeps.
int CurrentThreadId();
