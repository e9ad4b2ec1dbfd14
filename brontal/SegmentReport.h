#pragma once
// Shared by the links' reports: one row of comma-separated cells appended to a text container.
#include "platform/Arrays.h"

class TextFileContainer;

void AddReportRow(TextFileContainer& report, const CStringArray& cells);
