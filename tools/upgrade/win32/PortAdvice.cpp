#include "PortAdvice.h"

namespace cli {

// README.txt's section on ports (resource/windows/README.txt).
std::string NoCardPortAdvice() {
    return "没有数据卡的端口：请插入数据卡。仍然没有时，见 README.txt 第五节：设备管理器的"
           "“端口 (COM 和 LPT)”里应有“Korvan ZOKA Diagnoses”；没有时，数据卡的驱动可能没有安装"
           "\n"
           "no port of the KR9300E card is present: plug the card in; if it still does not show, "
           "see README.txt, section 5: Device Manager should list \"Korvan ZOKA Diagnoses\" under "
           "\"Ports (COM & LPT)\"; if it does not, the card's driver may be missing\n";
}

std::string UnopenablePortAdvice() {
    return "数据卡的端口打不开：关闭占用它的程序（终端程序、数据卡自带的拨号软件），再重新插拔数据"
           "卡；见 README.txt 第五节\n"
           "a port of the card cannot be opened: close the program that holds it (a terminal "
           "program, the card's own dial-up software) and plug the card in again; see "
           "README.txt, section 5\n";
}

}  // namespace cli
