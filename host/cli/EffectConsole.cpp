#include "host/cli/EffectConsole.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

std::FILE* separateEffectConsole(bool showOnStandardError) {
    std::cout.flush();
    std::fflush(stdout);
    const int programOut = dup(STDOUT_FILENO);
    std::FILE* out = programOut >= 0 ? fdopen(programOut, "w") : nullptr;
    if (!out) return stdout;  // nothing to separate with: both share the console
    const int effectOut = showOnStandardError ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (effectOut >= 0) {
        dup2(effectOut, STDOUT_FILENO);
        close(effectOut);
    }
    return out;
}
