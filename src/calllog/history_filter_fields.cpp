/*
 * Builds the shared search widgets as children of an owner, fills the state combo from the
 * database and reads all six into a HistorySearchFilter. Make must run first, because FillStates
 * and Read use the pointers it sets.
 */
#include "calllog/history_filter_fields.h"

#include "config/call_states.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/list_operations.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

HistoryFilterFields HistoryFilterFields::Make(QWidget* owner) {
  HistoryFilterFields f;
  const auto makeDate = [owner](const char* name) {
    auto* edit = new QDateTimeEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    return edit;
  };
  f.start = makeDate("dtpStart");
  f.end = makeDate("dtpEnd");
  f.name = new QLineEdit(owner);
  f.name->setObjectName(QStringLiteral("edName"));
  f.name->setMaxLength(20);
  f.name->setAttribute(Qt::WA_InputMethodEnabled, true);
  f.tel = new QLineEdit(owner);
  f.tel->setObjectName(QStringLiteral("edTel"));
  f.tel->setMaxLength(20);
  f.inout = new QComboBox(owner);
  f.inout->setObjectName(QStringLiteral("cbInout"));
  // The empty first item stands for any direction, and BuildHistorySearch adds no condition for
  // it.
  f.inout->addItems({QString(""), QStringLiteral("수신"), QStringLiteral("발신"), QStringLiteral("기타")});
  f.state = new QComboBox(owner);
  f.state->setObjectName(QStringLiteral("cbState"));
  f.state->setMinimumContentsLength(8);
  return f;
}

void HistoryFilterFields::FillStates(TDm& dm, bool unreturned_choice) {
  QStringList states;
  try {
    // A failed connection or a database error leaves the list empty, and the lines below then
    // still supply an empty choice and the missed state.
    if (dm.ConnectDatabase()) FillItemList(dm.fdbTel, states, 2, QString(""));
  } catch (const db::DbError&) {
  }
  if (states.isEmpty()) states << QString("");
  if (!states.contains(kMissedCallState)) states << kMissedCallState;
  // The unreturned choice goes right after the missed state: ["", "A", missed] becomes ["", "A",
  // missed, unreturned].
  if (unreturned_choice) states.insert(states.indexOf(kMissedCallState) + 1, kUnreturnedMissedChoice);
  state->addItems(states);
}

HistorySearchFilter HistoryFilterFields::Read() const {
  HistorySearchFilter f;
  f.from = start->dateTime();
  f.to = end->dateTime();
  f.name = name->text();
  f.tel = tel->text();
  f.inout = inout->currentText();
  f.state = state->currentText();
  return f;
}
