#pragma once
// The search fields the history browser and the statistics window share: the two ends of the
// period, name or office, number, direction and state, made alike and read into a
// HistorySearchFilter. Each window lays them out and labels them itself.

#include "calllog/history_search.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QWidget;
class TDm;

struct HistoryFilterFields {
  QDateTimeEdit* start = nullptr;
  QDateTimeEdit* end = nullptr;
  QLineEdit* name = nullptr;
  QLineEdit* tel = nullptr;
  QComboBox* inout = nullptr;
  QComboBox* state = nullptr;

  // Children of `owner`, with the object names the history's search bar has always had.
  static HistoryFilterFields Make(QWidget* owner);
  // The state choices: the pick list, and the missed state whatever the list holds (the recorder
  // marks it); with `unreturned_choice`, the missed calls waiting for a call back after it.
  void FillStates(TDm& dm, bool unreturned_choice);
  HistorySearchFilter Read() const;
};
