/*
 * Sets up a picker record for a kind, opens the item window modally on it, and refills combo boxes
 * from the database list while keeping the text they showed. ItemPickerWindowWidth reads the
 * max_length that PrepareItemPicker sets, so the record is prepared before the window is opened.
 */
#include "items/item_picker.h"

#include "config/cp949.h"
#include "db/db_error.h"
#include "db/list_operations.h"
#include "items/item_list_window.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

void PrepareItemPicker(ItemPickerSpec& picker, int kind) {
  picker = ItemPickerSpec();
  picker.kind = kind;
  picker.left = -1;
  picker.top = -1;
  picker.width = 0;
  const char* title = "구분";
  const char* column = "구분 항목";
  int max_length = 40;
  if (kind == 1) {
    title = "고객 구분";
    column = "구분";
    max_length = 20;
  } else if (kind == 2) {
    title = "통화 상태";
    column = "상태";
    max_length = 10;
  }
  picker.title = cp949::FromQStringLossy(QString::fromUtf8(title));
  picker.column_title = cp949::FromQStringLossy(QString::fromUtf8(column));
  picker.max_length = max_length;
}

int ItemPickerWindowWidth(const ItemPickerSpec& picker) {
  // With width 0 and max_length 20 this gives 7 * 20 + 40 = 180, which is raised to 250; with
  // max_length 40 it gives 320.
  const int width = (picker.width > 0 ? picker.width : 7 * picker.max_length) + 40;
  return std::max(width, 250);
}

void OpenItemPicker(QWidget* owner, db::Database& database, const ItemPickerSpec& picker) {
  TfrmGetgubun window(owner, database, picker);
  window.exec();
}

void SortItemEntries(QStringList& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
}

void RefillItemCombo(QComboBox* combo, db::Database& database, int kind, ItemListOrder order) {
  if (!combo) return;
  const QString keep = combo->currentText();
  QStringList entries;
  try {
    FillItemList(database, entries, kind, QString(""));
  } catch (const db::DbError&) {
    // A failed read still leaves one empty entry, so the combo box keeps a blank choice instead of
    // being empty.
    entries = QStringList{QString("")};
  }
  if (order == ItemListOrder::kAlphabetical) SortItemEntries(entries);
  // Blocking stops clear() and addItems() from sending change signals for in-between indexes; the
  // earlier blocked state is put back afterwards rather than forced off.
  const bool blocked = combo->blockSignals(true);
  combo->clear();
  combo->addItems(entries);
  if (combo->isEditable()) {
    combo->setEditText(keep);
  } else {
    const int at = combo->findText(keep);
    // An entry that was deleted is gone from the list; a bound combo box shows its field's
    // value again when its binder refreshes.
    combo->setCurrentIndex(at >= 0 ? at : 0);
  }
  combo->blockSignals(blocked);
}
