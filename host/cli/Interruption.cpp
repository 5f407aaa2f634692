#include "host/cli/Interruption.h"

#include <csignal>

namespace {
std::atomic<bool> requested{false};

extern "C" void onSignal(int signal) {
    requested.store(true);
    std::signal(signal, SIG_DFL);
}
}  // namespace

void watchForInterruption() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

const std::atomic<bool>& interruptionRequested() { return requested; }
