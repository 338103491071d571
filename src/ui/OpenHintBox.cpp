/*
 * Words the message for a port that could not be opened and carries the hint between threads. The
 * hook set by Start stores the hint and posts a message, on which the window's thread calls Take
 * and shows OpenHintText for each one.
 */
#include "ui/OpenHintBox.h"

#include "common/MainWindow.h"
#include "common/WorkerMessages.h"

namespace {

constexpr char kSearchGoesOn[] = "\r\n本工具会继续查找数据卡。";

std::string BusyText(const platform::OpenHint& hint) {
    const std::string port = "数据卡的端口 " + hint.devicePath + " 被其他程序占用";
    // With no holder known, the text gives a command that finds it; heldByModemManager matters
    // only when holders is filled.
    if (hint.holders.empty()) {
        return port + "。\r\n用 sudo fuser -v " + hint.devicePath +
               " 可查出是哪个程序（常见的是 ModemManager，安装本工具的 udev 规则后重新插拔数据卡"
               "即可避开），然后关闭它。";
    }
    if (hint.heldByModemManager) {
        return port + "：" + hint.holders +
               "。\r\n请安装本工具的 udev 规则后重新插拔数据卡，或用 sudo systemctl stop "
               "ModemManager 停止 ModemManager。";
    }
    return port + "：" + hint.holders + "。\r\n请关闭该程序。";
}

}  // namespace

std::string OpenHintText(const platform::OpenHint& hint) {
    switch (hint.problem) {
        case platform::OpenProblem::NoPermission:
            return "数据卡的端口 " + hint.devicePath +
                   " 无法打开：没有访问权限。\r\n请把当前用户加入 dialout 组后重新登录，"
                   "或安装本工具的 udev 规则后重新插拔数据卡。" +
                   kSearchGoesOn;
        case platform::OpenProblem::Busy:
            break;
    }
    return BusyText(hint) + kSearchGoesOn;
}

OpenHintRelay::OpenHintRelay() : m_waiting(std::make_shared<Waiting>()) {}

OpenHintRelay::~OpenHintRelay() {
    Stop();
}

void OpenHintRelay::Start(WindowPort* window) {
    // The hook shares ownership of the list and does not capture the relay, so a hint arriving
    // late still has a list to go into.
    std::shared_ptr<Waiting> waiting = m_waiting;
    platform::SetOpenHintHook([waiting, window](const platform::OpenHint& hint) {
        {
            std::lock_guard<std::mutex> lock(waiting->mutex);
            waiting->hints.push_back(hint);
        }
        // Posted after the push, so the message finds its hint. If two hints precede the first
        // Take, it returns both and the second returns none.
        PostWorkerMessage(window, WM_DL_PORT_HINT, 0, 0);
    });
    m_started = true;
}

void OpenHintRelay::Stop() {
    // A repeated Stop, as from the destructor after the window's own, leaves the hook alone.
    if (!m_started) return;
    platform::SetOpenHintHook(nullptr);
    m_started = false;
}

std::vector<platform::OpenHint> OpenHintRelay::Take() {
    std::lock_guard<std::mutex> lock(m_waiting->mutex);
    std::vector<platform::OpenHint> hints(m_waiting->hints.begin(), m_waiting->hints.end());
    m_waiting->hints.clear();
    return hints;
}
