#pragma once
// The item list window for one kind of pick list, and how callers open it.
//
//   ItemPickerSpec& picker = dm.group_picker;          // kind 1; dm.state_picker for kind 2
//   PrepareItemPicker(picker, 1);
//   OpenItemPicker(this, dm.fdbTel, picker);           // modal; returns when the user closes it
//   RefillItemCombo(dbcbGroup1, dm.fdbTel, 1);         // then refill the combo boxes of that kind
//
// Kinds: 1 customer groups ("고객 구분", 20 bytes), 2 call states ("통화 상태", 10 bytes), any
// other "구분" (40 bytes). The window works on its own copy of the picker record and returns nothing.
// Combo boxes may also be filled directly with FillItemList / FillDistinctList (db/list_operations.h).

#include "db/item_picker_record.h"

class QComboBox;
class QWidget;
namespace db {
class Database;
}

// Clears the picker record and fills it for the kind: title, column title, maximum DOC length in CP949
// bytes; left and top -1, width 0.
void PrepareItemPicker(ItemPickerSpec& picker, int kind);

// Creates a TfrmGetgubun owned by `owner` (may be null) on `database`, shows it modally and
// destroys it when it closes.
void OpenItemPicker(QWidget* owner, db::Database& database, const ItemPickerSpec& picker);

// How a refilled list is ordered: as the item window keeps them (SORTNO), or alphabetically
// (locale-aware, the empty entry first) for the lists that show their entries sorted.
enum class ItemListOrder { kSortNo, kAlphabetical };

// Sorts entries alphabetically, locale-aware; equal entries keep their order.
void SortItemEntries(QStringList& entries);

// Refills a combo box with FillItemList for the kind and an empty first entry, keeping the text
// it showed. A database that cannot be read leaves the combo box with the empty entry alone.
void RefillItemCombo(QComboBox* combo, db::Database& database, int kind,
                     ItemListOrder order = ItemListOrder::kSortNo);

// The window width LoadItems gives the item list window for a picker record: its width (or 7 pixels
// per byte of maximum length when 0) plus 40, and never under 250.
int ItemPickerWindowWidth(const ItemPickerSpec& picker);
