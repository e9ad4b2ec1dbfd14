/*
 * Builds the row in a local string, so the report receives one finished line per call.
 */
#include "brontal/SegmentReport.h"

#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"

void AddReportRow(TextFileContainer& report, const CStringArray& cells)
{
    QString row;
    StringHelper::SetCSVItemsIntoRow(cells, row);
    report.AddLine(row);
}
