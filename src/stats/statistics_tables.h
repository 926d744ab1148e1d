#pragma once
// The figures of each chart as a table: what the window lists beside the chart (for a screen
// reader and for the eye) and what the export writes. Texts are CP949, as the export takes them.

#include "export/export_table.h"
#include "stats/call_statistics.h"

#include <QString>

#include <vector>

// "월".."일", Monday first.
QString WeekdayTitle(int monday_based);

ExportTable CallsPerPeriodTable(const std::vector<PeriodTotals>& periods);
ExportTable WeekHourTable(const WeekHourGrid& grid);
ExportTable TalkTimeTable(const std::vector<PeriodTotals>& periods);
ExportTable TopCallersTable(const std::vector<TopCaller>& callers);
ExportTable MissedCallsTable(const MissedSummary& summary);
// "12:05", or "-" without a call back.
QString MedianCallbackText(const MissedSummary& summary);
