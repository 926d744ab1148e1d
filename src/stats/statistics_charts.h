#pragma once
// The charts of the statistics window, drawn with Qt Charts in the skin's colours and the font
// given. Each chart tells its values on hover (a tooltip, and `hoverText` for whoever wants it).

#include "stats/call_statistics.h"

#include <QFont>
#include <QString>

#include <functional>
#include <vector>

class QChart;

// Called with the text of the bar, cell or point under the mouse (empty when it leaves).
using HoverText = std::function<void(const QString&)>;

QChart* MakeCallsPerPeriodChart(const std::vector<PeriodTotals>& periods, const QFont& font, const HoverText& hover);
QChart* MakeWeekHourChart(const WeekHourGrid& grid, const QFont& font, const HoverText& hover);
QChart* MakeTalkTimeChart(const std::vector<PeriodTotals>& periods, const QFont& font, const HoverText& hover);
QChart* MakeTopCallersChart(const std::vector<TopCaller>& callers, const QFont& font, const HoverText& hover);
QChart* MakeMissedCallsChart(const MissedSummary& summary, const QFont& font, const HoverText& hover);

// The short label of a period on an axis ("03-31", "03-25 주", "2024-03").
QString ShortPeriodLabel(const PeriodTotals& period);
