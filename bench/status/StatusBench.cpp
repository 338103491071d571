// The cost of a status text on the transfer's thread: the window call and its trace line,
// with the trace going to /dev/null so that no terminal sets the pace.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "common/MainWindow.h"
#include "common/WindowPort.h"
#include "platform/Platform.h"

namespace {

// Takes every call and does nothing with it.
class QuietWindow : public WindowPort {
  public:
    bool IsAlive() override { return true; }
    void SetControlText(int, const std::string& text) override {
        benchmark::DoNotOptimize(text.data());
    }
    void PostWorkerMessage(uint32_t, intptr_t, intptr_t) override {}
    void ShowStandardMessageBox(const std::string&) override {}
    void ShowMessageBox(const std::string&, const std::string&, MessageIcon) override {}
    bool ConfirmImageDate(const std::string&) override { return true; }
    void PressBurnFileButton() override {}
};

// The texts the transfer sets between a reply and the next write, in their order.
void BM_StatusTextsBetweenDatagrams(benchmark::State& state) {
    QuietWindow window;
    SetMainWindow(&window);
    for (auto _ : state) {
        SetStatusTrace("dl:check return from varro", 5, 0);
        SetStatusTrace("dl:check ok", 5, 0);
        SetStatusText("dl:WriteFile over");
        SetStatusText("下载数据.....(已下载1310720字节,共67108864字节)");
        SetStatusText("dl:WriteFile begin");
        SetStatusTrace("dl:WriteFile", 0, 0);
    }
    SetMainWindow(nullptr);
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_StatusTextsBetweenDatagrams);

void BM_TraceLine(benchmark::State& state) {
    for (auto _ : state) platform::Trace("status: dl:WriteFile begin");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceLine);

}  // namespace

int main(int argc, char** argv) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDERR_FILENO) < 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
