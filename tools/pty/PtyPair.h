#pragma once
// A real pseudo-terminal pair: the tool opens the slave through the serial backend, and the
// card, or a test in its place, works the master. A slave descriptor is held open as well
// (unless told otherwise), so that the master sees no hang-up between the tool's opens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cardsim {

class PtyPair {
  public:
    // Raw: the master in raw mode, as the protocol wants it. AsKernelGives: the line settings
    // a new pty has (canonical, echo, CR/LF rewriting), so that a test can see what the tool's
    // side sets. A pty's two ends share one set of line settings.
    enum class Line { Raw, AsKernelGives };
    // NotHeld: no slave descriptor of this process, for tests that name the processes holding
    // the slave. The master then sees a hang-up whenever no one has the slave open.
    enum class Slave { Held, NotHeld };

    // Opens the pair at once; IsOpen and Error tell whether a pty could be had.
    explicit PtyPair(Line line = Line::Raw, Slave slave = Slave::Held);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    const std::string& Error() const { return m_error; }
    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }  // non-blocking

    // The card goes away: the master closes first, so that the tool's open slave reports the
    // port gone.
    void Close();

    // Before the tool opens the slave afresh: drop what the card sent that nobody read (a
    // re-opened tty starts empty; what the tool sent still reaches the card) and the exclusive
    // flag of the tool's last open (the held slave keeps the tty alive).
    void PrepareFreshOpen() const;
    // Bytes the card wrote that the tool has not read yet.
    size_t UnreadBySlave() const;

    // For a test in the card's place. Send writes every byte, waiting while the pty is full
    // (and ends the program when the tool reads nothing for 10 s: a fault of the test).
    void Send(const std::vector<uint8_t>& bytes);
    // Up to `count` bytes the tool wrote, waiting at most `boundMs` in all (real time).
    std::vector<uint8_t> Receive(size_t count, int boundMs = 10000);

  private:
    bool Open(Line line, Slave slave);
    bool Fail(const char* step);  // notes why, and returns false

    int m_master = -1;
    int m_heldSlave = -1;
    std::string m_slavePath;
    std::string m_error;
};

}  // namespace cardsim
