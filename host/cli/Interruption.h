// Ctrl-C and termination requests: the first one sets a flag that long work checks between
// frames, so the program stops cleanly; the signals' default actions return for a second one.
#pragma once

#include <atomic>

void watchForInterruption();
const std::atomic<bool>& interruptionRequested();
