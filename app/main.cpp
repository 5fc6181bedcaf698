#include "../platform/console.h"
#include "startup.h"

int main(int argc, char *argv[]) {
    startConsole(CONSOLE_MENU);
    return runLanflash(argc, argv);
}
