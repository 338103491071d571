// kr9300e-upgrade: the KR9300E upgrade on a terminal.

#include "Program.h"

int main(int argc, char** argv) {
    return cli::RunProgram({argv + 1, argv + argc});
}
