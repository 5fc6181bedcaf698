#include "startup.h"

int main(int argc, char *argv[]) { return runLanflash(argc, argv); }
