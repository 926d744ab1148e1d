/*
 * Builds the five Qt Charts views of the statistics from the sums of call_statistics, in the
 * skin's colours. Each Make function creates a QChart through NewChart and adds its series, then
 * its axes, and only then attaches each series to its axes, as Qt Charts needs both in the chart
 * first. Hovering a bar, cell, point or slice calls the caller's HoverText with a Korean
 * description, and with an empty text when the pointer leaves; the handlers capture copies of the
 * data, so they outlive the vectors passed in. The caller owns the returned chart, which owns its
 * series and axes.
 */
#include "stats/statistics_charts.h"

#include "config/cp949.h"
#include "skin/skin_paint.h"
#include "stats/statistics_tables.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The call directions in the colours the call lists give them.
QColor KindColor(CallKind kind) {
  switch (kind) {
    case CallKind::Incoming: return QColor(100, 194, 240);
    case CallKind::Outgoing: return QColor(252, 191, 50);
    case CallKind::Missed: return skin::kRecordRed;
    case CallKind::Other: return skin::kGlyphDisabled;
  }
  // Reached only for a value outside the enum.
  return skin::kGlyph;
}

QChart* NewChart(const QString& title, const QFont& font) {
  auto* chart = new QChart;
  chart->setTitle(title);
  QFont title_font = font;
  title_font.setBold(true);
  chart->setTitleFont(title_font);
  chart->setTitleBrush(skin::kGlyph);
  chart->setBackgroundBrush(skin::kFace);
  chart->setPlotAreaBackgroundBrush(skin::kFaceDark);
  chart->setPlotAreaBackgroundVisible(true);
  chart->legend()->setFont(font);
  chart->legend()->setLabelColor(skin::kGlyph);
  // With animation off, a chart is drawn in its final state at once.
  chart->setAnimationOptions(QChart::NoAnimation);
  return chart;
}

void StyleAxis(QAbstractAxis* axis, const QFont& font) {
  axis->setLabelsFont(font);
  axis->setLabelsBrush(skin::kGlyph);
  axis->setTitleFont(font);
  axis->setTitleBrush(skin::kGlyph);
  axis->setGridLineColor(skin::kFaceLight);
  axis->setLinePenColor(skin::kFaceLight);
}

// Call counts are whole, so labels print %d and, below 5, there is one tick per count: max 3 gives
// 0..3 with 4 ticks, max 0 gives 0..1 with 2. From 5 up, applyNiceNumbers rounds the range and
// ticks.
QValueAxis* CountAxis(std::int64_t max, const QString& title, const QFont& font) {
  auto* axis = new QValueAxis;
  // At least 1, so a chart without calls still has a range.
  axis->setRange(0, std::max<std::int64_t>(1, max));
  axis->setLabelFormat(QStringLiteral("%d"));
  axis->setTitleText(title);
  if (max < 5) axis->setTickCount(static_cast<int>(std::max<std::int64_t>(2, max + 1)));
  else axis->applyNiceNumbers();
  StyleAxis(axis, font);
  return axis;
}

QBarCategoryAxis* PeriodAxis(const std::vector<PeriodTotals>& periods, const QFont& font) {
  auto* axis = new QBarCategoryAxis;
  QStringList labels;
  for (const PeriodTotals& p : periods) labels << ShortPeriodLabel(p);
  axis->append(labels);
  // More than 12 labels are stood on end so each fits its bar's width.
  if (labels.size() > 12) axis->setLabelsAngle(-90);
  StyleAxis(axis, font);
  return axis;
}

// Formats a count with the counter "통", used in every hover text and title.
QString Calls(qint64 n) { return QStringLiteral("%1통").arg(n); }

}  // namespace

// Drops the year: a 10-character label is a day, one ending in " 주" is a week, and a 7-character
// month label is kept whole.
QString ShortPeriodLabel(const PeriodTotals& p) {
  if (p.label.size() == 10) return p.label.mid(5);                // a day: "03-31"
  if (p.label.endsWith(QStringLiteral(" 주"))) return p.label.mid(5);  // a week: "03-25 주"
  return p.label;
}

QChart* MakeCallsPerPeriodChart(const std::vector<PeriodTotals>& periods, const QFont& font, const HoverText& hover) {
  QChart* chart = NewChart(QStringLiteral("기간별 통화 수"), font);
  auto* series = new QStackedBarSeries;
  // used records which kinds occur in any period; max is the tallest stack, the top of the count
  // axis.
  std::array<bool, kCallKindCount> used{};
  std::int64_t max = 0;
  for (const PeriodTotals& p : periods) {
    max = std::max(max, p.TotalCalls());
    for (int k = 0; k < kCallKindCount; ++k) used[k] = used[k] || p.calls[k] > 0;
  }
  for (int k = 0; k < kCallKindCount; ++k) {
    const auto kind = static_cast<CallKind>(k);
    if (kind == CallKind::Other && !used[k]) continue;  // most offices never mark a call "기타"
    auto* set = new QBarSet(CallKindTitle(kind));
    set->setColor(KindColor(kind));
    set->setBorderColor(skin::kFaceDark);
    // One value per period in period order, so a bar's index is also its index into periods.
    for (const PeriodTotals& p : periods) set->append(static_cast<qreal>(p.calls[k]));
    series->append(set);
  }
  // The index from the series is checked before use; the text names the period, the hovered kind
  // and its count, and the period's total.
  QObject::connect(series, &QStackedBarSeries::hovered, chart, [periods, hover](bool on, int index, QBarSet* set) {
    if (!hover) return;
    if (!on || index < 0 || index >= static_cast<int>(periods.size())) return hover(QString());
    const PeriodTotals& p = periods[index];
    hover(QStringLiteral("%1 %2: %3 (모두 %4)")
              .arg(p.label, set->label(), Calls(static_cast<qint64>(set->at(index))), Calls(p.TotalCalls())));
  });
  chart->addSeries(series);
  auto* x = PeriodAxis(periods, font);
  auto* y = CountAxis(max, QStringLiteral("통화 수"), font);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  return chart;
}

QChart* MakeWeekHourChart(const WeekHourGrid& grid, const QFont& font, const HoverText& hover) {
  QChart* chart = NewChart(QStringLiteral("요일·시간대별 통화 수"), font);
  chart->legend()->setVisible(false);
  std::int64_t max = 0;
  for (const auto& day : grid)
    for (const auto n : day) max = std::max(max, n);
  // Cells are squares in one of six shades, from no calls (the plot's own dark) to the busiest hour.
  constexpr int kShades = 6;
  std::array<QScatterSeries*, kShades> shades{};
  for (int s = 0; s < kShades; ++s) {
    auto* series = new QScatterSeries;
    series->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    // t runs 0, 0.2 .. 1 over the six shades, mixing from the face colour to the track fill; the
    // busiest shade is also made 30% lighter.
    const double t = static_cast<double>(s) / (kShades - 1);
    const QColor low = skin::kFace, high = skin::kTrackFill;
    QColor c(static_cast<int>(low.red() + (high.red() - low.red()) * t),
             static_cast<int>(low.green() + (high.green() - low.green()) * t),
             static_cast<int>(low.blue() + (high.blue() - low.blue()) * t));
    if (s == kShades - 1) c = c.lighter(130);
    series->setColor(c);
    series->setBorderColor(skin::kFaceDark);
    shades[s] = series;
  }
  for (int d = 0; d < 7; ++d)
    for (int h = 0; h < 24; ++h) {
      const qint64 n = grid[d][h];
      // Shade 0 is for empty cells; a count n from 1 to max maps to 1 + floor(5 × (n − 1) / max),
      // capped at 4, so shades 1..5. With max 10, n 1 gives shade 1 and n 10 gives 1 + min(4,
      // floor(4.5)) = 5.
      const int shade = n == 0 ? 0 : 1 + static_cast<int>(std::min<double>(kShades - 2, std::floor((kShades - 1) * static_cast<double>(n - 1) / static_cast<double>(max))));
      shades[shade]->append(h, 6 - d);  // Monday on top
    }
  // Each label's band ends at h + 0.5 and the axis starts at −0.5, so hour h owns a band one wide
  // centred on its cells' x.
  auto* x = new QCategoryAxis;
  x->setMin(-0.5);
  x->setMax(23.5);
  for (int h = 0; h < 24; ++h) x->append(QString::number(h), h + 0.5);
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
  x->setTitleText(QStringLiteral("시"));
  StyleAxis(x, font);
  auto* y = new QCategoryAxis;
  y->setMin(-0.5);
  y->setMax(6.5);
  // Added bottom up, Sunday at 0 and Monday at 6, matching the y of 6 − d that the cells use.
  for (int d = 6; d >= 0; --d) y->append(WeekdayTitle(d), 6 - d + 0.5);
  y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
  StyleAxis(y, font);
  x->setGridLineVisible(false);
  y->setGridLineVisible(false);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QScatterSeries* series : shades) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    QObject::connect(series, &QScatterSeries::hovered, chart, [grid, hover](const QPointF& point, bool on) {
      if (!hover) return;
      // The hovered point is rounded back to its cell, undoing the y = 6 − d flip.
      const int h = static_cast<int>(std::lround(point.x())), d = 6 - static_cast<int>(std::lround(point.y()));
      if (!on || h < 0 || h > 23 || d < 0 || d > 6) return hover(QString());
      hover(QStringLiteral("%1요일 %2시: %3").arg(WeekdayTitle(d)).arg(h).arg(Calls(grid[d][h])));
    });
  }
  // The squares fill their cells at any size of the chart.
  QObject::connect(chart, &QChart::plotAreaChanged, chart, [shades](const QRectF& area) {
    // The smaller of the cell width (plot width over 24) and height (over 7), less 2 for a gap, at
    // least 4: a 480 × 140 plot gives 20 − 2 = 18.
    const qreal side = std::max<qreal>(4, std::min(area.width() / 24, area.height() / 7) - 2);
    for (QScatterSeries* series : shades) series->setMarkerSize(side);
  });
  return chart;
}

QChart* MakeTalkTimeChart(const std::vector<PeriodTotals>& periods, const QFont& font, const HoverText& hover) {
  QChart* chart = NewChart(QStringLiteral("통화 시간 (합계와 평균)"), font);
  auto* bars = new QBarSeries;
  auto* sum = new QBarSet(QStringLiteral("합계 (분)"));
  sum->setColor(skin::kTrackFill);
  sum->setBorderColor(skin::kFaceDark);
  auto* average = new QLineSeries;
  average->setName(QStringLiteral("평균 (분)"));
  average->setColor(skin::kLedYellow);
  average->setPointsVisible(true);
  double max_sum = 0, max_average = 0;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    // Charted in minutes: the bar is the period's seconds over 60, the line point its average per
    // timed call over 60.
    const double minutes = static_cast<double>(periods[i].talk_seconds) / 60.0;
    const double avg = periods[i].AverageSeconds() / 60.0;
    sum->append(minutes);
    // The line's x is the period index, which lines up with the bar categories on the shared x
    // axis.
    average->append(static_cast<qreal>(i), avg);
    max_sum = std::max(max_sum, minutes);
    max_average = std::max(max_average, avg);
  }
  bars->append(sum);
  // Shared by both hover handlers, so a bar and its point give the same text; the count shown is
  // of timed calls, the ones the average covers.
  auto describe = [periods](int index) {
    const PeriodTotals& p = periods[index];
    return QStringLiteral("%1: 합계 %2, 평균 %3 (%4)")
        .arg(p.label, FormatSeconds(static_cast<double>(p.talk_seconds)), FormatSeconds(p.AverageSeconds()),
             Calls(p.timed_calls));
  };
  QObject::connect(bars, &QBarSeries::hovered, chart, [periods, hover, describe](bool on, int index, QBarSet*) {
    if (!hover) return;
    if (!on || index < 0 || index >= static_cast<int>(periods.size())) return hover(QString());
    hover(describe(index));
  });
  QObject::connect(average, &QLineSeries::hovered, chart, [periods, hover, describe](const QPointF& point, bool on) {
    if (!hover) return;
    // A point is hovered by its position, so x is rounded back to a period index.
    const int index = static_cast<int>(std::lround(point.x()));
    if (!on || index < 0 || index >= static_cast<int>(periods.size())) return hover(QString());
    hover(describe(index));
  });
  chart->addSeries(bars);
  chart->addSeries(average);
  auto* x = PeriodAxis(periods, font);
  auto* y_sum = new QValueAxis;
  y_sum->setRange(0, std::max(1.0, max_sum));
  y_sum->applyNiceNumbers();
  y_sum->setTitleText(QStringLiteral("합계 (분)"));
  StyleAxis(y_sum, font);
  auto* y_average = new QValueAxis;
  y_average->setRange(0, std::max(1.0, max_average));
  y_average->applyNiceNumbers();
  y_average->setTitleText(QStringLiteral("평균 (분)"));
  StyleAxis(y_average, font);
  // Only the sum axis draws a grid, so the plot shows one set of lines.
  y_average->setGridLineVisible(false);
  chart->addAxis(x, Qt::AlignBottom);
  // Sums on the left and averages on the right, each scaled to its own maximum.
  chart->addAxis(y_sum, Qt::AlignLeft);
  chart->addAxis(y_average, Qt::AlignRight);
  bars->attachAxis(x);
  bars->attachAxis(y_sum);
  average->attachAxis(x);
  average->attachAxis(y_average);
  return chart;
}

QChart* MakeTopCallersChart(const std::vector<TopCaller>& callers, const QFont& font, const HoverText& hover) {
  QChart* chart = NewChart(QStringLiteral("통화가 많은 고객 (상위 10)"), font);
  chart->legend()->setVisible(false);
  auto* series = new QHorizontalBarSeries;
  auto* set = new QBarSet(QStringLiteral("통화 수"));
  set->setColor(KindColor(CallKind::Incoming));
  set->setBorderColor(skin::kFaceDark);
  QStringList names;
  std::int64_t max = 0;
  // The busiest at the top: a horizontal bar chart draws its first category at the bottom.
  std::vector<TopCaller> ordered(callers.rbegin(), callers.rend());
  for (const TopCaller& c : ordered) {
    set->append(static_cast<qreal>(c.calls));
    // Names are CP949 and decoded for display; they label the category axis in the same reversed
    // order as the bars.
    names << cp949::ToQString(c.who);
    max = std::max(max, c.calls);
  }
  series->append(set);
  // The index is into the reversed list the lambda copies; the office is added in parentheses when
  // there is one.
  QObject::connect(series, &QHorizontalBarSeries::hovered, chart, [ordered, hover](bool on, int index, QBarSet*) {
    if (!hover) return;
    if (!on || index < 0 || index >= static_cast<int>(ordered.size())) return hover(QString());
    const TopCaller& c = ordered[index];
    QString who = cp949::ToQString(c.who);
    if (!c.office.empty()) who += QStringLiteral(" (%1)").arg(cp949::ToQString(c.office));
    hover(QStringLiteral("%1: %2, %3").arg(who, Calls(c.calls), FormatSeconds(static_cast<double>(c.talk_seconds))));
  });
  chart->addSeries(series);
  auto* y = new QBarCategoryAxis;
  y->append(names);
  StyleAxis(y, font);
  auto* x = CountAxis(max, QStringLiteral("통화 수"), font);
  chart->addAxis(y, Qt::AlignLeft);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(y);
  series->attachAxis(x);
  return chart;
}

QChart* MakeMissedCallsChart(const MissedSummary& summary, const QFont& font, const HoverText& hover) {
  // The totals and the median delay go in the title; the ring below shows how the missed calls
  // split.
  QChart* chart = NewChart(QStringLiteral("부재중 %1 · 회신 %2 · 회신까지 중앙값 %3")
                               .arg(Calls(summary.missed), Calls(summary.returned), MedianCallbackText(summary)),
                           font);
  auto* series = new QPieSeries;
  // A hole of 0.35 turns the pie into a ring.
  series->setHoleSize(0.35);
  // A share with no calls adds no slice, so no zero-sized slice or label appears.
  auto add = [&](const QString& label, std::int64_t n, const QColor& color) {
    if (n <= 0) return;
    QPieSlice* slice = series->append(label, static_cast<qreal>(n));
    slice->setColor(color);
    slice->setBorderColor(skin::kFaceDark);
    slice->setLabelVisible(true);
    slice->setLabelColor(skin::kGlyph);
    slice->setLabelFont(font);
    slice->setLabel(QStringLiteral("%1 %2").arg(label, Calls(n)));
  };
  // The slices are the called-back count, the rest of the returned count, and the rest of the
  // missed count.
  add(QStringLiteral("전화로 회신"), summary.called_back, KindColor(CallKind::Outgoing));
  add(QStringLiteral("표시로 회신"), summary.returned - summary.called_back, KindColor(CallKind::Incoming));
  add(QStringLiteral("회신 안 함"), summary.missed - summary.returned, KindColor(CallKind::Missed));
  QObject::connect(series, &QPieSeries::hovered, chart, [summary, hover](QPieSlice* slice, bool on) {
    if (!hover) return;
    if (!on) return hover(QString());
    // The share is the slice's value over all missed calls, with no decimals, and 0 when there are
    // no missed calls.
    hover(QStringLiteral("%1 (부재중 %2 중 %3%)")
              .arg(slice->label(), Calls(summary.missed))
              .arg(summary.missed > 0 ? 100.0 * slice->value() / static_cast<double>(summary.missed) : 0.0, 0, 'f', 0));
  });
  chart->addSeries(series);
  return chart;
}
