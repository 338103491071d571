// --station's rows on a terminal: what each slot's row says in each state, cut to the
// terminal's width by the columns its characters take.

#include <gtest/gtest.h>

#include "upgrade/StationRows.h"
#include "upgrade/Texts.h"

namespace {

ui::StationSlot Working() {
    ui::StationSlot slot;
    slot.state = ui::SlotState::Working;
    slot.location = "1-1.3";
    slot.card = 12;
    slot.version = "2.10.00";
    slot.step = "升级进行中...\r\n请勿插拔数据卡";
    slot.percent = 42;
    slot.bytesPerSecond = 20480;
    return slot;
}

TEST(StationRows, EachStateHasItsRow) {
    cli::SetLanguage(cli::Language::English);
    struct Case {
        ui::StationSlot slot;
        std::string row;
    };
    ui::StationSlot failed = Working();
    failed.state = ui::SlotState::Failed;
    failed.message = "下载程序错误，请重新下载";
    ui::StationSlot completed = Working();
    completed.state = ui::SlotState::Completed;
    completed.percent = 100;
    const Case cases[] = {
        {ui::StationSlot(), "-                                         waiting for a card..."},
        {Working(), "1-1.3      #12  2.10.00   42% 20.0 KB/s   升级进行中... 请勿插拔数据卡"},
        {failed, "1-1.3      #12  2.10.00                   failed: 下载程序错误，请重新下载"},
        {completed, "1-1.3      #12  2.10.00  100%             completed"},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::StationRow(c.slot, 0), c.row);
}

TEST(StationRows, ARowIsCutToTheTerminalByTheColumnsItsCharactersTake) {
    // 42 columns before the step; each Chinese character takes two; one column is left free.
    EXPECT_EQ(cli::StationRow(Working(), 48), "1-1.3      #12  2.10.00   42% 20.0 KB/s   升级");
    EXPECT_EQ(cli::StationRow(Working(), 47), "1-1.3      #12  2.10.00   42% 20.0 KB/s   升级");
    EXPECT_EQ(cli::StationRow(Working(), 46), "1-1.3      #12  2.10.00   42% 20.0 KB/s   升");
}

}  // namespace
