/*
 * A modal dialog that edits the rows of one pick-list kind in table ITEMS through its own DataSet.
 * A one-column grid shows DOC, a line edit bound through FieldBinder edits the current row, and
 * buttons append, save, delete, close or move rows. SyncGridToDataset and the selection and model
 * signals keep the grid's current row and the dataset's current row together. Each non-spontaneous
 * show reloads the rows, renumbering SORTNO when PlanItemLoad asks. Dataset hooks give a new row
 * an OID, the kind and the next sort number when it is first posted.
 */
#include "items/item_list_window.h"

#include "config/app_path.h"
#include "config/cp949.h"
#include "db/dataset_table_model.h"
#include "db/record_id.h"
#include "db/table_statements.h"
#include "items/field_binder.h"
#include "items/item_picker.h"
#include "items/item_sort_order.h"
#include "items/row_highlight_delegate.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// This is the window height in pixels; the width comes from ItemPickerWindowWidth.
constexpr int kDesignHeight = 338;

QPushButton* MakeButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(button->text());
  // Enter belongs to the text field, never to a default button of the dialog.
  button->setAutoDefault(false);
  button->setDefault(false);
  // Four buttons fit the narrowest window (250 pixels).
  button->setFixedWidth(52);
  return button;
}

}  // namespace

// Builds the header band, the grid with the name edit and arrow buttons, and the button row, then
// wires signals and dataset hooks. No rows are read until the window is shown.
TfrmGetgubun::TfrmGetgubun(QWidget* owner, db::Database& database, const ItemPickerSpec& picker)
    : QDialog(owner), picker_(picker), database_(database), fqrItems_(std::make_unique<db::DataSet>(database)) {
  setObjectName(QStringLiteral("frmGetgubun"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(picker_.title.text());
  fqrItems_->setObjectName(QStringLiteral("fqrItems"));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->setSpacing(4);

  auto* pnTop = new QFrame(this);
  pnTop->setObjectName(QStringLiteral("pnTop"));
  pnTop->setFixedHeight(30);
  // The header picture: a green band drawn by the style, so no bitmap file is needed.
  pnTop->setStyleSheet(QStringLiteral(
      "#pnTop { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7fae4f, stop:1 #4f7f2a); }"));
  auto* topLayout = new QHBoxLayout(pnTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  labTitle_ = new QLabel(picker_.title.text(), pnTop);
  labTitle_->setObjectName(QStringLiteral("labTitle"));
  labTitle_->setAlignment(Qt::AlignCenter);
  labTitle_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
  topLayout->addWidget(labTitle_);
  root->addWidget(pnTop);

  auto* middle = new QHBoxLayout();
  auto* listColumn = new QVBoxLayout();
  rxdbgItems_ = new QTableView(this);
  rxdbgItems_->setObjectName(QStringLiteral("rxdbgItems"));
  rxdbgItems_->setAccessibleName(picker_.title.text());
  model_ = new DataSetTableModel(*fqrItems_, this);
  // The grid shows only the DOC column.
  model_->SetColumns({"DOC"});
  rxdbgItems_->setModel(model_);
  rxdbgItems_->horizontalHeader()->hide();
  rxdbgItems_->verticalHeader()->hide();
  rxdbgItems_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rxdbgItems_->setSelectionMode(QAbstractItemView::SingleSelection);
  rxdbgItems_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rxdbgItems_->setItemDelegate(new RowHighlightDelegate(QColor(226, 239, 209), Qt::black, rxdbgItems_));
  listColumn->addWidget(rxdbgItems_, 1);
  dbeDoc_ = new QLineEdit(this);
  dbeDoc_->setObjectName(QStringLiteral("dbeDoc"));
  dbeDoc_->setAccessibleName(QStringLiteral("항목 이름"));
  dbeDoc_->setAttribute(Qt::WA_InputMethodEnabled, true);
  // The dialog filters dbeDoc's keys so that Enter saves; see eventFilter.
  dbeDoc_->installEventFilter(this);
  listColumn->addWidget(dbeDoc_);
  middle->addLayout(listColumn, 1);

  auto* pnBottom = new QWidget(this);
  pnBottom->setObjectName(QStringLiteral("pnBottom"));
  auto* arrows = new QVBoxLayout(pnBottom);
  arrows->setContentsMargins(0, 0, 0, 0);
  sbUp_ = new QToolButton(pnBottom);
  sbUp_->setObjectName(QStringLiteral("sbUp"));
  sbUp_->setArrowType(Qt::UpArrow);
  sbUp_->setToolTip(QStringLiteral("위로"));
  sbUp_->setAccessibleName(sbUp_->toolTip());
  sbDown_ = new QToolButton(pnBottom);
  sbDown_->setObjectName(QStringLiteral("sbDown"));
  sbDown_->setArrowType(Qt::DownArrow);
  sbDown_->setToolTip(QStringLiteral("아래로"));
  sbDown_->setAccessibleName(sbDown_->toolTip());
  arrows->addStretch(1);
  arrows->addWidget(sbUp_);
  arrows->addWidget(sbDown_);
  arrows->addStretch(1);
  middle->addWidget(pnBottom);
  root->addLayout(middle, 1);

  auto* pnMenu = new QWidget(this);
  pnMenu->setObjectName(QStringLiteral("pnMenu"));
  auto* menu = new QHBoxLayout(pnMenu);
  menu->setContentsMargins(0, 0, 0, 0);
  menu->setSpacing(3);
  sbAppend_ = MakeButton("sbAppend", "추가", pnMenu);
  sbDelete_ = MakeButton("sbDelete", "삭제", pnMenu);
  sbSave_ = MakeButton("sbSave", "저장", pnMenu);
  bcmdClose_ = MakeButton("bcmdClose", "닫기", pnMenu);
  // Only Close loses its tooltip; the other buttons show their caption as a tooltip.
  bcmdClose_->setToolTip(QString());
  menu->addWidget(sbAppend_);
  menu->addWidget(sbDelete_);
  menu->addWidget(sbSave_);
  menu->addStretch(1);
  menu->addWidget(bcmdClose_);
  root->addWidget(pnMenu);

  binder_ = new FieldBinder(*fqrItems_, this);
  binder_->Bind(dbeDoc_, "DOC");
  // DOC is limited to picker_.max_length bytes, or to the column width if that is smaller.
  // showEvent applies this again.
  binder_->SetMaxBytes(dbeDoc_, picker_.max_length);

  connect(sbAppend_, &QPushButton::clicked, this, &TfrmGetgubun::sbAppendClick);
  connect(sbDelete_, &QPushButton::clicked, this, &TfrmGetgubun::sbDeleteClick);
  connect(sbSave_, &QPushButton::clicked, this, &TfrmGetgubun::sbSaveClick);
  connect(bcmdClose_, &QPushButton::clicked, this, &TfrmGetgubun::bcmdCloseClick);
  connect(sbUp_, &QToolButton::clicked, this, &TfrmGetgubun::sbUpClick);
  connect(sbDown_, &QToolButton::clicked, this, &TfrmGetgubun::sbDownClick);

  // The grid's current row is the dataset's current row, both ways.
  connect(rxdbgItems_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // The handler returns when the dataset is already on that row, which is the case when
            // SyncGridToDataset moved the selection itself.
            if (!current.isValid() || current.row() == fqrItems_->RecNo()) return;
            try {
              model_->MakeCurrent(current.row());
            } catch (const std::exception& e) {
              ReportError(e);
            }
            // Re-syncing puts the selection back on the dataset's row when MakeCurrent threw.
            SyncGridToDataset();
          });
  connect(model_, &DataSetTableModel::currentRowChanged, this, [this](int) { SyncGridToDataset(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { SyncGridToDataset(); });

  // Every new row gets a fresh record id and the picker's kind.
  fqrItems_->OnNewRecord = [this](db::DataSet& ds) {
    ds.FieldByName("OID").SetAsString(NextRecordId(database_));
    ds.FieldByName("ITEMOID").SetAsInteger(picker_.kind);
  };
  // Only inserted rows take a sort number, last_sort_no_ + 1, which is held as pending until
  // AfterPost. Example: with last_sort_no_ 7 the new row gets 8, while edits of existing rows keep
  // their number.
  fqrItems_->BeforePost = [this](db::DataSet& ds) {
    pending_sort_no_ = 0;
    if (ds.State() == db::DataSetState::Insert) {
      pending_sort_no_ = last_sort_no_ + 1;
      ds.FieldByName("SORTNO").SetAsInteger(pending_sort_no_);
    }
  };
  // last_sort_no_ advances here rather than in BeforePost. An edit of an existing row leaves it
  // unchanged, because pending_sort_no_ is 0 then.
  fqrItems_->AfterPost = [this](db::DataSet&) {
    if (pending_sort_no_ > 0) last_sort_no_ = pending_sort_no_;
    pending_sort_no_ = 0;
  };
  // Button states follow every dataset state change.
  fqrItems_->OnStateChange = [this](db::DataSet&, db::DataSetState) { UpdateButtons(); };

  resize(ItemPickerWindowWidth(picker_), kDesignHeight);
  UpdateButtons();
}

TfrmGetgubun::~TfrmGetgubun() {
  // The hook is removed before Close, so closing the dataset does not call UpdateButtons during
  // destruction.
  fqrItems_->OnStateChange = nullptr;
  fqrItems_->Close();
}

void TfrmGetgubun::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring from a minimised state. Only
  // a show made by code reloads, so restoring the window keeps a row being typed.
  if (event->spontaneous()) return;
  binder_->SetMaxBytes(dbeDoc_, picker_.max_length);
  setWindowTitle(picker_.title.text());
  LoadItems();
}

void TfrmGetgubun::done(int result) {
  // accept, reject and Escape all go through done, so the dataset is closed on every way out.
  fqrItems_->Close();
  QDialog::done(result);
}

void TfrmGetgubun::LoadItems() {
  const int width = ItemPickerWindowWidth(picker_);
  resize(width, height());
  // The list column is 78 pixels narrower than the window, whatever the model resets.
  rxdbgItems_->horizontalHeader()->setDefaultSectionSize(width - 78);
  rxdbgItems_->setColumnWidth(0, width - 78);

  // Centred over the window that opened it (or the screen), never at negative coordinates.
  QRect area;
  if (parentWidget())
    area = parentWidget()->window()->frameGeometry();
  else if (QScreen* screen = QApplication::primaryScreen())
    area = screen->availableGeometry();
  if (area.isValid()) {
    // Example: a 300×338 window over a parent frame (0,0,200,100) gives a centre of (99,49) and a
    // position of (-51,-120). That position is clamped to (0,0).
    QPoint at = area.center() - QPoint(width / 2, height() / 2);
    move(std::max(0, at.x()), std::max(0, at.y()));
  }

  labTitle_->setText(picker_.title.text());
  rxdbgItems_->setAccessibleName(picker_.title.text());

  try {
    fqrItems_->Close();
    // Reads only the rows of picker_.kind, in SORTNO order.
    ApplyTableStatements(*fqrItems_, ItemTableStatements(), "WHERE itemoid = :KIND", "ORDER BY sortno");
    fqrItems_->SetParam("KIND", db::Value(picker_.kind));
    fqrItems_->Open();

    std::vector<std::int64_t> numbers;
    db::Field& sortno = fqrItems_->FieldByName("SORTNO");
    // Collects the sort number of every row in order for PlanItemLoad.
    for (fqrItems_->First(); !fqrItems_->Eof(); fqrItems_->Next()) numbers.push_back(sortno.AsInteger());
    const ItemLoadPlan plan = PlanItemLoad(numbers);
    last_sort_no_ = plan.last_sort_no;
    // Renumbering writes one planned number per row, starting from the first row. The dataset is
    // then reopened so the order follows the new numbers.
    if (!plan.renumber.empty()) {
      fqrItems_->First();
      for (int number : plan.renumber) {
        fqrItems_->Edit();
        sortno.SetAsInteger(number);
        fqrItems_->Post();
        fqrItems_->Next();
      }
      fqrItems_->Reopen();
    }
    fqrItems_->First();
  } catch (const std::exception& e) {
    // Any failure in reading or renumbering is shown, and the window stays open.
    ReportError(e);
  }
  SyncGridToDataset();
  UpdateButtons();
}

void TfrmGetgubun::sbAppendClick() {
  // Focus moves to the name edit before Append, so typing lands in the new row.
  if (!fqrItems_->Active()) return;
  dbeDoc_->setFocus();
  try {
    // New entries sort after all others, so they are shown at the end right away.
    fqrItems_->Append();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfrmGetgubun::sbSaveClick() {
  // An empty name is never posted, and the row stays in editing until a name is typed or the edit
  // is cancelled.
  if (dbeDoc_->text().isEmpty()) return;
  const auto state = fqrItems_->State();
  // There is nothing to post while browsing.
  if (!db::IsEditing(state)) return;
  try {
    fqrItems_->Post();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfrmGetgubun::sbDeleteClick() {
  if (!fqrItems_->Active() || fqrItems_->IsEmpty()) return;
  const auto answer =
      message_box::Ask(this, QStringLiteral("확인"), QStringLiteral("삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?"),
                       QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  try {
    // Deletes the current row.
    fqrItems_->Delete();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfrmGetgubun::bcmdCloseClick() {
  const auto state = fqrItems_->State();
  // While editing, the button reads 취소 and cancels the row instead of closing. A second press then
  // closes the dialog.
  if (db::IsEditing(state)) {
    fqrItems_->Cancel();
    return;
  }
  accept();
}

void TfrmGetgubun::sbUpClick() { MoveCurrent(true); }
void TfrmGetgubun::sbDownClick() { MoveCurrent(false); }

void TfrmGetgubun::MoveCurrent(bool up) {
  db::DataSet& ds = *fqrItems_;
  // A row being typed is saved or cancelled first; it has no place in the order yet.
  if (!ds.Active() || ds.IsEmpty() || ds.State() != db::DataSetState::Browse) return;
  try {
    const int row = ds.RecNo();
    // Fetches every remaining row, so FetchedCount is the full row count PlanItemMove needs to
    // tell whether a neighbour exists.
    while (ds.FetchMore(256) > 0) {
    }
    const std::int64_t n = ds.FieldByName("SORTNO").AsInteger();
    const ItemMove move = PlanItemMove(up ? MoveDirection::Up : MoveDirection::Down, row, ds.FetchedCount(), n);
    if (!move.moves) return;
    // The OID is kept so the row can be found again after Reopen re-sorts the rows.
    const std::string oid = ds.FieldByName("OID").AsString();
    // The swap takes two posts: first the current row gets its new number, then the neighbour
    // reached by Prior or Next gets the other.
    ds.Edit();
    ds.FieldByName("SORTNO").SetAsInteger(move.current_sort_no);
    ds.Post();
    if (up)
      ds.Prior();
    else
      ds.Next();
    ds.Edit();
    ds.FieldByName("SORTNO").SetAsInteger(move.neighbour_sort_no);
    ds.Post();
    // Reopen re-reads the rows in SORTNO order, so the grid shows the swap.
    ds.Reopen();
    // The moved entry stays the current one.
    if (!ds.Locate("OID", db::Value(oid))) ds.First();
  } catch (const std::exception& e) {
    ReportError(e);
  }
  SyncGridToDataset();
}

// Append and Delete are enabled only while browsing and Save only while editing. Close switches
// its caption and icon to act as cancel.
void TfrmGetgubun::UpdateButtons() {
  const auto state = fqrItems_->State();
  const bool editing = db::IsEditing(state);
  sbAppend_->setEnabled(!editing);
  sbDelete_->setEnabled(!editing);
  sbSave_->setEnabled(editing);
  bcmdClose_->setText(editing ? QStringLiteral("취소") : QStringLiteral("닫기"));
  // The icons are loaded from the application's System folder.
  bcmdClose_->setIcon(QIcon(AppPath(QStringLiteral("System"), editing ? QStringLiteral("sb_undo_16x16.bmp")
                                                                      : QStringLiteral("sb_exit_16x16.bmp"))));
}

void TfrmGetgubun::SyncGridToDataset() {
  // The row is -1 when the dataset is closed, so nothing is selected.
  const int row = fqrItems_->Active() ? fqrItems_->RecNo() : -1;
  const QModelIndex current = rxdbgItems_->selectionModel()->currentIndex();
  // A closed dataset, or a row the model has not counted yet, leaves the grid as it is.
  if (row < 0 || row >= model_->rowCount()) return;
  if (current.row() != row) {
    // The grid's currentRowChanged handler runs from here and returns at once, because the row is
    // already the dataset's.
    rxdbgItems_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  rxdbgItems_->scrollTo(model_->index(row, 0));
}

void TfrmGetgubun::ReportError(const std::exception& error) {
  // Error texts are decoded from CP949 before display.
  message_box::Warn(this, QStringLiteral("오류"), cp949::ToQString(error.what()));
}

bool TfrmGetgubun::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbeDoc_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in dbeDoc saves the row and is consumed, so it reaches no default button.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      sbSaveClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
