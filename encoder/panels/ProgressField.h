// One labelled field of a panel's strip. Its places are laid out at the first paint after it was added
// (0 until then) and then stay.
#pragma once

#include <string>
#include <utility>

class CProgressField {
public:
    CProgressField(std::string fieldLabel, std::string fieldValue)
            : label(std::move(fieldLabel)), value(std::move(fieldValue)) {}

    std::string label;
    std::string value;
    int valueX = 0; // where the value text starts
    int endX = 0;   // where the next field starts
};
