// Projects: the values, keyframes and flags of an effect instance's parameters (custom values
// included, so a stored analysis survives a restart) as an XML property list:
//
//   Format "Vexilo Host Project", FormatVersion 1, EffectClass <principal class name>,
//   Parameters: [{ID, Kind, Flags, Value, Keyframes: [{Time: <CMTime dictionary>, Value}]}]
//
// Values by kind: toggle a Bool, popup and int an integer, float and percent a real, point
// [x, y], color [r, g, b], string a string, custom the value itself. Parameters flagged "don't
// save", push buttons and groups are left out. Loading is all or nothing: a damaged, foreign or
// mismatching file leaves the store as it was and says what is wrong.
#pragma once

#include <string>

#include "Foundation/PlistValue.h"
#include "host/core/ParameterStore.h"

NSDictionary projectDictionary(const ParameterStore& store, const std::string& effectClass);
bool applyProjectDictionary(const PlistValue& project, const std::string& effectClass, ParameterStore& store,
                            std::string* error);

bool saveProject(const std::string& path, const ParameterStore& store, const std::string& effectClass,
                 std::string* error);
bool loadProject(const std::string& path, ParameterStore& store, const std::string& effectClass,
                 std::string* error);
