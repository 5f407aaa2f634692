// The parameter table as the host's inspector shows it: identifier, name, kind, current value,
// the values it takes and whether it is shown.
#pragma once

#include <cstdio>

#include "host/core/ParameterStore.h"

void printParameterTable(const ParameterStore& store, std::FILE* out);
