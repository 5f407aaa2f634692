// Entries of the three popups, localized once per process at first use and shared by every
// effect instance afterwards. Safe to call from any thread.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& analysisTypeTitles();
const std::vector<std::string>& analysisMethodTitles();
const std::vector<std::string>& renderTypeTitles();
