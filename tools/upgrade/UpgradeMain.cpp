// kr9300e-upgrade: the KR9300E upgrade on a terminal.

#include "platform/Platform.h"
#include "upgrade/Program.h"

int main(int argc, char** argv) {
    return cli::RunProgram(platform::CommandLineArguments(argc, argv));
}
