#include "launcher/Launcher.h"

#include <string>
#include <vector>

// The caller's arguments go on to pelto as they are; the launcher itself never prints them, since a
// web launch carries a token there.
int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return kestrane::runLauncher(kestrane::ownFolder(), arguments);
}
