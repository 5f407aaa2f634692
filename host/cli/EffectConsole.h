// The effect's console apart from the program's: in a real host the effect runs in a service
// process of its own, so its console lines ("Print") never mix with the host's output. Here
// standard output is given to the effect (sent to nothing, or to standard error when shown) and
// the program writes its own output through the stream returned.
#pragma once

#include <cstdio>

// Call once, before the effect is created. The program's standard output.
std::FILE* separateEffectConsole(bool showOnStandardError);
