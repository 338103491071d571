#include "support/WindowThread.h"

#include "ui/DownLoad_VarroDlg.h"

WindowThread::WindowThread(ui::MessageLoop& loop, CDownLoad_VarroDlg& dialog) : m_loop(loop) {
    m_thread = std::thread([this, &dialog] {
        m_result = m_loop.RunModal(dialog);
        m_ended = true;
    });
    // A call queues once the run has begun, and its turn comes after the initialisation.
    while (!m_loop.IsAlive() && !m_ended) std::this_thread::yield();
    m_loop.Send([](CDownLoad_VarroDlg&) {});
}

WindowThread::~WindowThread() {
    m_loop.Post([](CDownLoad_VarroDlg& dialog) { dialog.OnCommand(kIdCancel); });
    Join();
}

int WindowThread::Join() {
    if (m_thread.joinable()) m_thread.join();
    return m_result;
}
