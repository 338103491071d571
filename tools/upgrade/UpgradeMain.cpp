// kr9300e-upgrade: the KR9300E upgrade on a terminal.

#include "Program.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    return cli::RunProgram(platform::CommandLineArguments(argc, argv));
}
