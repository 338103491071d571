#include "upgrade/PortAdvice.h"

#include "upgrade/Texts.h"

namespace cli {

// README.txt's section on ports (resource/windows/README.txt).
std::string NoCardPortAdvice() {
    return Text(TextId::NoCardAdviceWindows);
}

std::string UnopenablePortAdvice() {
    return Text(TextId::UnopenableAdviceWindows);
}

}  // namespace cli
