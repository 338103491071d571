#include "link/FramesAhead.h"

#include <utility>

FramesAhead::FramesAhead(Build build, std::array<uint8_t*, 3> buffers)
    : m_build(std::move(build)), m_buffers(buffers) {
    m_built[0] = m_build(m_buffers[0]);
    m_nextComplete = true;
    if (m_built[0].kind == BuiltFrame::Kind::Data) StartBuilding(1);
}

BuiltFrame FramesAhead::Take() {
    CompleteNext();
    const BuiltFrame frame = m_built[m_taken % 2];
    ++m_taken;
    m_nextComplete = false;
    return frame;
}

void FramesAhead::Written() {
    CompleteNext();
}

// Waits for the frame after the one taken last, unless known to be complete, and starts the
// frame after it.
void FramesAhead::CompleteNext() {
    if (m_nextComplete) return;
    m_helper.Wait();
    m_nextComplete = true;
    if (m_built[m_taken % 2].kind == BuiltFrame::Kind::Data) StartBuilding(m_taken + 1);
}

// Frame n goes into the buffer of frame n - 3, which the card has acknowledged: frame n - 2 has
// been taken, so frame n - 3 was answered.
void FramesAhead::StartBuilding(uint64_t number) {
    m_helper.Start([this, number] { m_built[number % 2] = m_build(m_buffers[number % 3]); });
}
