#pragma once

#include "rendering/StyledText.h"

#include <string>
#include <vector>

// One readable line per run: the run's text, then after "|" the attributes
// in which it differs from `base` ("let|pink semibold", "x = " when none).
std::vector<std::string> describeRuns(const StyledText &styled, const TextStyle &base);
std::string colorName(SystemColor color);
