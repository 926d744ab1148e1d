/*
 * A collapsible panel of missed callers waiting for a call back: a red toggle button with the
 * counts, a read-only four-column table, and a mark button. ShowCallers replaces the stored
 * callers and rebuilds the table, keeping the earlier chosen number selected by its digits. The
 * mark button emits markRequested with the caller at the table's current row. The whole panel is
 * hidden while the list is empty, and the table and mark button show only while the toggle is
 * checked.
 */
#include "app/missed_call_panel.h"

#include "config/cp949.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Converts the cp949 bytes and trims them, so a blank name or office counts as empty when the
// customer cell is built.
QString Text(const std::string& cp949_bytes) { return cp949::ToQString(cp949_bytes).trimmed(); }
}  // namespace

MissedCallPanel::MissedCallPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnMissed"));
  bcmdMissed_ = new QToolButton(this);
  bcmdMissed_->setObjectName(QStringLiteral("bcmdMissed"));
  bcmdMissed_->setCheckable(true);
  bcmdMissed_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bcmdMissed_->setStyleSheet(QStringLiteral("color: #d00000; font-weight: bold;"));
  rdgMissed_ = new QTableWidget(0, 4, this);
  rdgMissed_->setObjectName(QStringLiteral("rdgMissed"));
  rdgMissed_->setAccessibleName(QStringLiteral("회신하지 않은 부재중 전화"));
  rdgMissed_->setHorizontalHeaderLabels(
      {QStringLiteral("전화 번호"), QStringLiteral("고객"), QStringLiteral("마지막 시각"), QStringLiteral("횟수")});
  rdgMissed_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rdgMissed_->setSelectionMode(QAbstractItemView::SingleSelection);
  rdgMissed_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rdgMissed_->verticalHeader()->hide();
  rdgMissed_->horizontalHeader()->setStretchLastSection(true);
  rdgMissed_->setFixedHeight(120);
  rdgMissed_->hide();
  bcmdMissedReturned_ = new QPushButton(QStringLiteral("회신 완료"), this);
  bcmdMissedReturned_->setObjectName(QStringLiteral("bcmdMissedReturned"));
  bcmdMissedReturned_->setAccessibleName(QStringLiteral("선택한 번호의 부재중 전화를 회신 완료로 표시"));
  bcmdMissedReturned_->hide();

  // Opening the list selects the first row when none is current, so the mark button can be used at
  // once.
  connect(bcmdMissed_, &QToolButton::toggled, this, [this](bool open) {
    rdgMissed_->setVisible(open);
    bcmdMissedReturned_->setVisible(open);
    if (open && rdgMissed_->currentRow() < 0 && rdgMissed_->rowCount() > 0) rdgMissed_->selectRow(0);
  });
  connect(rdgMissed_, &QTableWidget::itemSelectionChanged, this, &MissedCallPanel::UpdateButtons);
  // Table rows follow callers_ in order, so the current row picks the caller directly; no row
  // means no signal.
  connect(bcmdMissedReturned_, &QPushButton::clicked, this, [this] {
    const int row = rdgMissed_->currentRow();
    if (row >= 0 && row < static_cast<int>(callers_.size())) emit markRequested(callers_[static_cast<std::size_t>(row)]);
  });

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(bcmdMissed_);
  bar->addStretch(1);
  bar->addWidget(bcmdMissedReturned_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 2);
  layout->setSpacing(2);
  layout->addLayout(bar);
  layout->addWidget(rdgMissed_);
  // Starts hidden; ShowCallers shows the panel only when it is given at least one caller.
  hide();
}

// Sums the missed calls of every caller. For example, callers with 3 and 1 calls give 4, shown as
// 4건 (2명).
int MissedCallPanel::WaitingCalls() const {
  int calls = 0;
  for (const MissedCaller& c : callers_) calls += c.times;
  return calls;
}

void MissedCallPanel::ShowCallers(const std::vector<MissedCaller>& callers) {
  // The chosen number stays chosen across a reload.
  const int row = rdgMissed_->currentRow();
  // The old row must be read before callers_ is replaced, because it indexes the previous list.
  const std::string chosen = row >= 0 && row < static_cast<int>(callers_.size()) ? callers_[static_cast<std::size_t>(row)].digits : std::string();
  callers_ = callers;
  rdgMissed_->setRowCount(static_cast<int>(callers_.size()));
  // Defaults to the first row when the earlier number is gone; an empty list leaves no selection.
  int chosen_row = callers_.empty() ? -1 : 0;
  for (int i = 0; i < static_cast<int>(callers_.size()); ++i) {
    const MissedCaller& c = callers_[static_cast<std::size_t>(i)];
    const QString name = Text(c.name);
    const QString office = Text(c.office);
    // The customer cell joins name and office with " · " when both are present, or else shows
    // whichever one is non-empty.
    const QStringList cells{Text(c.telno), office.isEmpty() ? name : name.isEmpty() ? office : name + QStringLiteral(" · ") + office,
                            QString::fromLatin1(c.last_time), QStringLiteral("%1회").arg(c.times)};
    for (int col = 0; col < cells.size(); ++col) rdgMissed_->setItem(i, col, new QTableWidgetItem(cells[col]));
    if (c.digits == chosen) chosen_row = i;
  }
  rdgMissed_->resizeColumnsToContents();
  if (chosen_row >= 0) rdgMissed_->selectRow(chosen_row);
  const int calls = WaitingCalls();
  bcmdMissed_->setText(QStringLiteral("부재중 전화 %1건 (%2명) - 회신 대기").arg(calls).arg(callers_.size()));
  bcmdMissed_->setAccessibleName(bcmdMissed_->text());
  setVisible(!callers_.empty());
  UpdateButtons();
}

// Enabled only while a row is current and there are callers to mark.
void MissedCallPanel::UpdateButtons() { bcmdMissedReturned_->setEnabled(rdgMissed_->currentRow() >= 0 && !callers_.empty()); }
