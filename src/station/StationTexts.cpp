#include "station/StationTexts.h"

namespace station {

std::string CardEndedUnsaid(int exitCode, Language language) {
    const std::string code = std::to_string(exitCode);
    if (language == Language::English) {
        return "the card's run ended without saying how (exit code " + code + ")";
    }
    return "数据卡的升级进程没有说明结果就结束了 (退出码 " + code + ")";
}

std::string SignalledResult(bool interrupted, Language language) {
    if (language == Language::English)
        return interrupted ? "interrupted (Ctrl-C)" : "ended (SIGTERM)";
    return interrupted ? "被中断 (Ctrl-C)" : "已结束 (SIGTERM)";
}

}  // namespace station
