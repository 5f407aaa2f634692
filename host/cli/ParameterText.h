// Parameters as a person types and reads them: NAME=VALUE assignments resolved against the
// effect's declared parameters, and values written out for listings.
#pragma once

#include <string>
#include <vector>

#include "host/core/ParameterDefinition.h"

struct ParameterAssignment {
    FxParameterID parameterID = 0;
    ParameterValue value;
};

// Whether a person may set the parameter (toggles, popups with a choice, sliders, points,
// colours, strings).
bool isSettable(const ParameterDefinition& definition);

// NAME is an identifier ("1503") or a name as the inspector shows it (case does not matter);
// VALUE is read by the parameter's kind: toggles on/off, 1/0, true/false or yes/no; popups an
// entry's index or title; sliders a number in range (percent sliders also "50%"); points
// "x,y"; colours "r,g,b" from 0 to 1; strings as they stand.
// Throws UsageError with a message that lists the choices.
ParameterAssignment parseAssignment(const std::string& text, const std::vector<ParameterDefinition>& parameters);

std::string formatValue(const ParameterDefinition& definition, const ParameterValue& value);
// The values a parameter takes: its range, its entries or the form of its value.
std::string describeChoices(const ParameterDefinition& definition);
