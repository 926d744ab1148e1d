#pragma once
// The missed calls still waiting for a call back, above the recent list: how many (a button that
// opens the list) and the list of numbers with the customer, the last time and how many times
// each called; "회신 완료" marks the chosen number's calls as returned. Hidden while none wait.

#include "db/missed_calls.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QTableWidget;
class QToolButton;

class MissedCallPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MissedCallPanel(QWidget* parent = nullptr);

  void ShowCallers(const std::vector<MissedCaller>& callers);
  const std::vector<MissedCaller>& Callers() const { return callers_; }
  // Missed calls (not numbers) waiting.
  int WaitingCalls() const;

 signals:
  void markRequested(const MissedCaller& caller);

 private:
  void UpdateButtons();

  std::vector<MissedCaller> callers_;
  QToolButton* bcmdMissed_ = nullptr;
  QTableWidget* rdgMissed_ = nullptr;
  QPushButton* bcmdMissedReturned_ = nullptr;
};
