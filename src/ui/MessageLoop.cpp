/*
 * Other threads reach the window through one queue under one mutex, and the thread inside RunModal
 * takes the calls out and runs them with the mutex released. Send waits for its call to finish,
 * Post does not, and the window port's methods wrap one or the other. m_dialog doubles as the open
 * flag: calls are accepted from the moment RunModal sets it until DropQueue clears it.
 */
#include "ui/MessageLoop.h"

#include <chrono>

#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "ui/DownLoad_VarroDlg.h"

namespace ui {

// A queued call and whether it has run; the waiting thread is released either way.
struct MessageLoop::Pending {
    Call call;
    bool done = false;
    // Stays false when DropQueue releases the waiter, so Send returns false even though it had
    // queued the call.
    bool ran = false;
    std::condition_variable finished;
};

MessageLoop::MessageLoop(DialogView& view) : m_view(view) {}

MessageLoop::~MessageLoop() = default;

int MessageLoop::RunModal(CDownLoad_VarroDlg& dialog) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before OnInitDialog, whose last step may start the workers: with a null m_dialog
        // their first calls would be refused. They queue until RunQueue begins.
        m_dialog = &dialog;
        m_windowThread = std::this_thread::get_id();
    }
    WindowPort* handle = m_view.Handle();
    SetMainWindow(handle);
    dialog.Attach(&m_view);
    dialog.OnInitDialog();
    RunQueue(dialog);
    // Until this has run, a thread in Send would wait for a loop that has already stopped.
    DropQueue();
    dialog.Attach(nullptr);
    if (GetMainWindow() == handle) SetMainWindow(nullptr);
    return dialog.Result();
}

void MessageLoop::RunQueue(CDownLoad_VarroDlg& dialog) {
    while (!dialog.HasEnded()) {
        std::shared_ptr<Pending> next;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Only a new call wakes this wait, so the dialog has to be ended from this thread, by
            // a call run below or during the initialisation.
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            next = m_queue.front();
            m_queue.pop_front();
        }
        // The mutex is free here because the call may itself use Send or Post, which lock it.
        next->call(dialog);
        std::lock_guard<std::mutex> lock(m_mutex);
        next->done = next->ran = true;
        next->finished.notify_all();
    }
}

// The window has gone: nothing reaches it any more, and whoever waits goes on.
void MessageLoop::DropQueue() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialog = nullptr;
    m_windowThread = {};
    for (const std::shared_ptr<Pending>& pending : m_queue) {
        pending->done = true;
        pending->finished.notify_all();
    }
    m_queue.clear();
}

// The caller holds m_mutex and has checked m_dialog. The loop and the waiter share the entry, so
// it lives until the later of them lets go.
std::shared_ptr<MessageLoop::Pending> MessageLoop::Enqueue(Call call) {
    auto pending = std::make_shared<Pending>();
    pending->call = std::move(call);
    m_queue.push_back(pending);
    m_wake.notify_one();
    return pending;
}

bool MessageLoop::Send(const Call& call) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_dialog == nullptr) return false;
    // Queueing here would make the window's thread wait for itself.
    if (std::this_thread::get_id() == m_windowThread) {
        CDownLoad_VarroDlg& dialog = *m_dialog;
        lock.unlock();
        call(dialog);
        return true;
    }
    const std::shared_ptr<Pending> pending = Enqueue(call);
    ++m_callsWaiting;
    m_waitingChanged.notify_all();
    pending->finished.wait(lock, [&] { return pending->done; });
    --m_callsWaiting;
    return pending->ran;
}

bool MessageLoop::WaitForCallsWaiting(int count, uint32_t boundMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A call counts until its sender has woken, so with one running and two queued the count is 3.
    return m_waitingChanged.wait_for(lock, std::chrono::milliseconds(boundMs),
                                     [&] { return m_callsWaiting >= count; });
}

bool MessageLoop::Post(Call call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dialog == nullptr) return false;
    Enqueue(std::move(call));
    return true;
}

bool MessageLoop::IsAlive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dialog != nullptr;
}

void MessageLoop::SetControlText(int controlId, const std::string& text) {
    Send([&](CDownLoad_VarroDlg& dialog) { dialog.SetItemText(controlId, text); });
}

void MessageLoop::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    // Captured by value, since the poster does not wait; the Send wrappers can capture by
    // reference because Send returns only once the call has run or been dropped.
    Post([=](CDownLoad_VarroDlg& dialog) { dialog.WindowProc(message, wParam, lParam); });
}

void MessageLoop::ShowStandardMessageBox(const std::string& text) {
    Send([&](CDownLoad_VarroDlg& dialog) { dialog.ShowStandardBox(text); });
}

void MessageLoop::ShowMessageBox(const std::string& text, const std::string& caption,
                                 MessageIcon icon) {
    Send([&](CDownLoad_VarroDlg& dialog) { dialog.ShowCaptionedBox(text, caption, icon); });
}

bool MessageLoop::ConfirmImageDate(const std::string& dateText) {
    // A window that has gone cannot ask: the image is then taken as it is, as with no window.
    bool goOn = true;
    Send([&](CDownLoad_VarroDlg& dialog) { goOn = dialog.AskDate(dateText); });
    return goOn;
}

void MessageLoop::PressBurnFileButton() {
    Post([](CDownLoad_VarroDlg& dialog) { dialog.OnCommand(IDC_BURN_FILE); });
}

}  // namespace ui
