// The cheapest loop that polls the keyboard every 100 ms: what an idle menu
// costs on this machine before the tool does anything of its own.
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

int main() {
    for (;;) {
        struct pollfd p = {STDIN_FILENO, POLLIN, 0};
        poll(&p, 1, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
