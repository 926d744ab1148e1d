/*
 * The customer list window. A search bar builds a query through BuildMemberSearch and reopens the
 * dataset fqrMember_, which feeds both the grid's table model and the field binder of the detail
 * fields. The grid's current row and the dataset's current row are kept in step through SyncGrid,
 * and any pending edit is settled before a search or a new row. Leaving the name field of a new
 * row numbers a duplicate name or blocks its save; leaving the phone field formats the number.
 * With PickTarget set, the select button or a double click copies the current customer into it and
 * closes the window.
 */
#include "customers/member_list_window.h"

#include "config/phone_number.h"
#include "config/cp949.h"
#include "customers/member_search.h"
#include "db/db_error.h"
#include "db/data_module.h"
#include "db/dataset_table_model.h"
#include "db/record_id.h"
#include "db/table_statements.h"
#include "items/byte_limited_edit.h"
#include "items/click_label.h"
#include "items/field_binder.h"
#include "items/form_keys.h"
#include "items/item_picker.h"
#include "items/row_highlight_delegate.h"
#include "items/text_width.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The search text is limited in bytes, not characters, through LimitLineEditBytes.
constexpr int kSearchTextBytes = 20;

QLabel* MakeLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  // The object name is what the window's widgets are found by; the caption is UTF-8 source text.
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// The label a screen reader reads for the field.
QLabel* Labelled(QLabel* label, QWidget* field) {
  label->setBuddy(field);
  return label;
}

QLineEdit* MakeEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // Lets an input method compose text in the field, needed for Korean input.
  edit->setAttribute(Qt::WA_InputMethodEnabled, true);
  return edit;
}

QPushButton* MakeButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TfrmMember::TfrmMember(TDm& dm, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      dm_(dm),
      fqrMember_(std::make_unique<db::DataSet>(dm.fdbTel)) {
  setObjectName(QStringLiteral("frmMember"));
  // The window deletes itself when closed, so a caller must not use its pointer after close();
  // bcmdSelectClick relies on this to end a pick.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("고객리스트"));
  fqrMember_->setObjectName(QStringLiteral("fqrMember"));
  // The dataset is only prepared here; it opens on the first show, in RunSearch.
  ApplyTableStatements(*fqrMember_, MemberTableStatements(), {}, "ORDER BY NAME");

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  // Search bar.
  auto* search = new QHBoxLayout();
  cbGroup_ = new QComboBox(this);
  cbGroup_->setObjectName(QStringLiteral("cbGroup"));
  search->addWidget(Labelled(MakeLabel("Label1", "그룹", this), cbGroup_));
  cbGroup_->setMinimumWidth(100);
  search->addWidget(cbGroup_);
  edName_ = MakeEdit("edName", this);
  search->addWidget(Labelled(MakeLabel("Label2", "이름/소속", this), edName_));
  LimitLineEditBytes(edName_, kSearchTextBytes);
  search->addWidget(edName_, 1);
  bcmdSeek_ = MakeButton("bcmdSeek", "검색", this);
  search->addWidget(bcmdSeek_);
  root->addLayout(search);

  // List.
  rdgMember_ = new QTableView(this);
  rdgMember_->setObjectName(QStringLiteral("rdgMember"));
  rdgMember_->setAccessibleName(QStringLiteral("고객리스트"));
  model_ = new DataSetTableModel(*fqrMember_, this);
  model_->SetColumns({"NAME", "OFFICE", "BRANCH", "DUTY", "ADDR", "GROUP1"});
  rdgMember_->setModel(model_);
  rdgMember_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rdgMember_->setSelectionMode(QAbstractItemView::SingleSelection);
  rdgMember_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rdgMember_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  rdgMember_->verticalHeader()->setDefaultSectionSize(20);
  // Rows are drawn through this delegate with the two given colours.
  rdgMember_->setItemDelegate(new RowHighlightDelegate(QColor(177, 203, 214), Qt::white, rdgMember_));
  root->addWidget(rdgMember_, 1);

  // Detail.
  auto* detail = new QGridLayout();
  dbeName_ = MakeEdit("dbeName", this);
  QFont bold = dbeName_->font();
  bold.setBold(true);
  dbeName_->setFont(bold);
  dbeName_->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(236,249,251); }"));
  dbeTel_ = MakeEdit("dbeTel", this);
  auto* dbeGroup = MakeEdit("dbeGroup", this);
  auto* dbeBranch = MakeEdit("dbeBranch", this);
  auto* dbeDuty = MakeEdit("dbeDuty", this);
  labGubun_ = new ClickLabel(QStringLiteral("그룹 [▼]"), this);
  labGubun_->setObjectName(QStringLiteral("labGubun"));
  dbcbGroup_ = new QComboBox(this);
  dbcbGroup_->setObjectName(QStringLiteral("dbcbGroup"));
  auto* dbAddr = MakeEdit("dbAddr", this);
  auto* dbeMemo1 = new QPlainTextEdit(this);
  dbeMemo1->setObjectName(QStringLiteral("dbeMemo1"));
  dbeMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the memo instead of inserting a tab character.
  dbeMemo1->setTabChangesFocus(true);
  auto* memoCaption = MakeLabel("labMemo", "M\nE\nM\nO", this);
  memoCaption->setAlignment(Qt::AlignCenter);
  dbeMemo1->setAccessibleName(QStringLiteral("메모"));
  labGubun_->setBuddy(dbcbGroup_);

  detail->addWidget(Labelled(MakeLabel("Label3", "이 름", this), dbeName_), 0, 0);
  detail->addWidget(dbeName_, 0, 1);
  detail->addWidget(Labelled(MakeLabel("Label8", "전화번호", this), dbeTel_), 0, 2);
  detail->addWidget(dbeTel_, 0, 3);
  detail->addWidget(Labelled(MakeLabel("Label4", "소속", this), dbeGroup), 1, 0);
  detail->addWidget(dbeGroup, 1, 1);
  detail->addWidget(Labelled(MakeLabel("Label6", "부서", this), dbeBranch), 1, 2);
  detail->addWidget(dbeBranch, 1, 3);
  detail->addWidget(Labelled(MakeLabel("Label7", "직책", this), dbeDuty), 2, 0);
  detail->addWidget(dbeDuty, 2, 1);
  detail->addWidget(labGubun_, 2, 2);
  detail->addWidget(dbcbGroup_, 2, 3);
  detail->addWidget(Labelled(MakeLabel("Label12", "주소", this), dbAddr), 3, 0);
  detail->addWidget(dbAddr, 3, 1, 1, 3);
  detail->addWidget(memoCaption, 4, 0);
  detail->addWidget(dbeMemo1, 4, 1, 1, 3);
  detail->setColumnStretch(1, 1);
  detail->setColumnStretch(3, 1);
  root->addLayout(detail);

  // Buttons.
  auto* buttons = new QHBoxLayout();
  bcmdSelect_ = MakeButton("bcmdSelect", "선택", this);
  bcmdAppend_ = MakeButton("bcmdAppend", "추가", this);
  bcmdSave_ = MakeButton("bcmdSave", "저장", this);
  bcmdDelete_ = MakeButton("bcmdDelete", " 삭제", this);
  buttons->addWidget(bcmdSelect_);
  buttons->addStretch(1);
  buttons->addWidget(bcmdAppend_);
  buttons->addWidget(bcmdSave_);
  buttons->addWidget(bcmdDelete_);
  root->addLayout(buttons);

  setTabOrder(cbGroup_, edName_);
  setTabOrder(edName_, bcmdSeek_);
  setTabOrder(bcmdSeek_, rdgMember_);
  setTabOrder(rdgMember_, dbeName_);
  setTabOrder(dbeName_, dbeTel_);
  setTabOrder(dbeTel_, dbeGroup);
  setTabOrder(dbeGroup, dbeBranch);
  setTabOrder(dbeBranch, dbeDuty);
  setTabOrder(dbeDuty, dbcbGroup_);
  setTabOrder(dbcbGroup_, dbAddr);
  setTabOrder(dbAddr, dbeMemo1);

  // The binder moves values between these widgets and the fields of the current row; after a field
  // is set in code, Refresh must be called for the widget to show it.
  binder_ = new FieldBinder(*fqrMember_, this);
  binder_->Bind(dbeName_, "NAME");
  binder_->Bind(dbeTel_, "TELNO");
  binder_->Bind(dbeGroup, "OFFICE");
  binder_->Bind(dbeBranch, "BRANCH");
  binder_->Bind(dbeDuty, "DUTY");
  binder_->Bind(dbcbGroup_, "GROUP1");
  binder_->Bind(dbAddr, "ADDR");
  binder_->Bind(dbeMemo1, "MEMO1");

  // The memo is left out so Enter there still starts a new line.
  InstallEnterMovesFocus({edName_, dbeName_, dbeTel_, dbeGroup, dbeBranch, dbeDuty, dbcbGroup_, dbAddr});
  dbeName_->installEventFilter(this);
  dbeTel_->installEventFilter(this);
  rdgMember_->viewport()->installEventFilter(this);

  connect(bcmdSeek_, &QPushButton::clicked, this, &TfrmMember::RunSearch);
  connect(bcmdAppend_, &QPushButton::clicked, this, &TfrmMember::bcmdAppendClick);
  connect(bcmdSave_, &QPushButton::clicked, this, &TfrmMember::bcmdSaveClick);
  connect(bcmdDelete_, &QPushButton::clicked, this, &TfrmMember::bcmdDeleteClick);
  connect(bcmdSelect_, &QPushButton::clicked, this, &TfrmMember::bcmdSelectClick);
  connect(labGubun_, &ClickLabel::clicked, this, &TfrmMember::labGubunClick);
  connect(rdgMember_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { bcmdSelectClick(); });

  // The grid's current row is the dataset's current row; leaving an edited row saves it.
  connect(rdgMember_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Equal rows end the handler: this is what stops the loop when SyncGrid moves the
            // selection to the dataset's row.
            if (!current.isValid() || current.row() == fqrMember_->RecNo()) return;
            try {
              model_->MakeCurrent(current.row());
            } catch (const std::exception& e) {
              ReportError(e);
            }
            // After a refused move, SyncGrid puts the selection back on the row the dataset kept.
            SyncGrid();
          });
  connect(model_, &DataSetTableModel::currentRowChanged, this, [this](int) { SyncGrid(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { SyncGrid(); });

  fqrMember_->OnNewRecord = [this](db::DataSet& ds) {
    // Each new row gets its record id at insert, before anything is typed.
    ds.FieldByName("OID").SetAsString(NextRecordId(dm_.fdbTel));
    dbeName_->setFocus();
  };
  fqrMember_->OnStateChange = [this](db::DataSet&, db::DataSetState) { UpdateButtons(); };
  // A new name that needed a number it had no room for is refused, not saved as a second copy.
  fqrMember_->BeforePost = [this](db::DataSet& ds) {
    // Throwing here makes Post fail and leaves the row in Insert, so the error reaches the user
    // through the caller's ReportError.
    if (ds.State() == db::DataSetState::Insert && unnumbered_name_ &&
        ds.FieldByName("NAME").AsString() == *unnumbered_name_) {
      // DbError carries CP949 bytes; ReportError converts them back with cp949::ToQString.
      throw db::DbError(cp949::FromQStringLossy(unnumbered_reason_));
    }
  };

  // Fills both group lists before the binder first shows a row.
  RefillGroupLists();
  resize(500, 606);
  if (QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centred on the primary screen's free area and clamped so the top-left corner never goes
    // off-screen.
    move(std::max(0, area.center().x() - width() / 2), std::max(0, area.center().y() - height() / 2));
  }
  UpdateButtons();
}

TfrmMember::~TfrmMember() {
  // Clearing the callbacks first means Close cannot call back into this window's members while it
  // is being torn down.
  fqrMember_->BeforePost = nullptr;
  fqrMember_->OnStateChange = nullptr;
  fqrMember_->OnNewRecord = nullptr;
  fqrMember_->Close();
}

void TfrmMember::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show the system causes, such as restoring a minimized window, neither reruns the search nor
  // loses the user's place.
  if (event->spontaneous()) return;
  // The select button is shown only while a caller waits for a pick.
  bcmdSelect_->setVisible(PickTarget != nullptr);
  RunSearch();
}

void TfrmMember::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  event->accept();
}

bool TfrmMember::SettlePendingChange() {
  // Saved, as moving to another row would; a new row nobody typed into is dropped.
  if (!fqrMember_->Editing()) return true;
  try {
    // A new row nobody typed into is dropped by Cancel rather than posted.
    if (fqrMember_->Modified())
      fqrMember_->Post();
    else
      fqrMember_->Cancel();
  } catch (const std::exception& e) {
    ReportError(e);
    // Callers stop on false, so a search or append never discards a row the user could not save.
    return false;
  }
  return true;
}

void TfrmMember::RunSearch() {
  if (!SettlePendingChange()) return;
  const MemberSearch search = BuildMemberSearch(edName_->text(), cbGroup_->currentText());
  // The dataset is closed before its statements change, and old parameters are cleared so none of
  // the last search's carry over.
  fqrMember_->Close();
  ApplyTableStatements(*fqrMember_, MemberTableStatements(), search.condition, "ORDER BY NAME");
  fqrMember_->ClearParams();
  for (const auto& [name, value] : search.params) fqrMember_->SetParam(name, value);
  try {
    fqrMember_->Open();
    static const std::pair<const char*, const char*> kTitles[] = {{"NAME", "이름"},   {"OFFICE", "소속"},
                                                                  {"BRANCH", "부서"}, {"DUTY", "직위"},
                                                                  {"ADDR", "주소"},   {"GROUP1", "그룹"}};
    // Field titles exist only once the dataset is open, so they are set after every open.
    for (const auto& [field, title] : kTitles)
      if (db::Field* f = fqrMember_->FindField(field)) f->SetDisplayLabel(QString::fromUtf8(title));
    // The titles change outside the model, so its header has to be told by hand.
    emit model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    fqrMember_->First();
  } catch (const std::exception&) {
    // A failed search shows an empty list, quietly.
    fqrMember_->Close();
  }
  UpdateButtons();
}

void TfrmMember::bcmdAppendClick() {
  // Nothing is appended while the list is closed, as after a failed search.
  if (!fqrMember_->Active()) return;
  try {
    fqrMember_->Insert();
  } catch (const std::exception& e) {
    ReportError(e);
  }
  dbeName_->setFocus();
}

void TfrmMember::AppendCustomerWithNumber(const QString& number) {
  // When called from elsewhere before the window was shown, the list is opened first.
  if (!fqrMember_->Active()) RunSearch();
  if (!SettlePendingChange()) return;
  bcmdAppendClick();
  // If the insert did not start, the number is not written anywhere.
  if (fqrMember_->State() != db::DataSetState::Insert) return;
  fqrMember_->FieldByName("TELNO").SetAsString(cp949::FromQStringLossy(FormatPhoneNumber(number)));
  binder_->Refresh();
}

void TfrmMember::bcmdSaveClick() {
  if (!fqrMember_->Editing()) return;
  try {
    fqrMember_->Post();
  } catch (const std::exception& e) {
    // A refused post leaves the row in editing, so the user can correct it and save again.
    ReportError(e);
  }
}

void TfrmMember::bcmdDeleteClick() {
  // An empty or closed list has nothing to delete.
  if (!fqrMember_->Active() || fqrMember_->IsEmpty()) return;
  const auto answer =
      message_box::Ask(this, QStringLiteral("확인"), QStringLiteral("삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?"),
                       QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  try {
    fqrMember_->Delete();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfrmMember::bcmdSelectClick() {
  if (!PickTarget || !fqrMember_->Active() || fqrMember_->IsEmpty()) return;
  db::DataSet& ds = *fqrMember_;
  // The five fields are copied and chosen is set before close(), since closing deletes the window.
  PickTarget->chosen = true;
  PickTarget->OID = ds.FieldByName("OID").AsString();
  PickTarget->TELNO = ds.FieldByName("TELNO").AsString();
  PickTarget->NAME = ds.FieldByName("NAME").AsString();
  PickTarget->OFFICE = ds.FieldByName("OFFICE").AsString();
  PickTarget->GROUP1 = ds.FieldByName("GROUP1").AsString();
  close();
}

void TfrmMember::labGubunClick() {
  // The picker edits the same item list, number 1, that both group combos are filled from; both
  // are refilled after it so a new group can be picked at once.
  PrepareItemPicker(dm_.group_picker, 1);
  OpenItemPicker(this, dm_.fdbTel, dm_.group_picker);
  RefillGroupLists();
}

void TfrmMember::RefillGroupLists() {
  RefillItemCombo(cbGroup_, dm_.fdbTel, 1);
  RefillItemCombo(dbcbGroup_, dm_.fdbTel, 1);
  binder_->Refresh();
}

void TfrmMember::dbeNameExit() {
  if (fqrMember_->State() != db::DataSetState::Insert) return;
  // Cleared on every exit from the field, so changing or shortening the name lifts an earlier
  // refusal until the check below sets it again.
  unnumbered_name_.reset();
  std::string typed;
  QString error;
  if (!EncodeForWidth(dbeName_->text(), 0, &typed, &error)) return;  // the binder refused it already
  // An empty name is left for the user to fill, not numbered.
  if (typed.empty()) return;
  // A count of zero or less means the name is new and is left as typed.
  const int count = CountNameDuplicates(dm_.fdbTel, typed);
  if (count <= 0) return;
  const std::string numbered = NumberedName(typed, count);
  db::Field& name = fqrMember_->FieldByName("NAME");
  // A field size of 0 is treated as no limit. With a size of 10 and a ten-byte name, any added
  // number no longer fits and the row is refused in BeforePost.
  if (name.Size() > 0 && numbered.size() > static_cast<std::size_t>(name.Size())) {
    // The number does not fit: the user shortens the name rather than losing the number, and the
    // name as it is cannot be saved.
    unnumbered_name_ = typed;
    unnumbered_reason_ = QStringLiteral("같은 이름이 이미 있어 번호(%1)를 붙여야 하는데 이름이 너무 깁니다.\n").arg(count) +
                         TooLongMessage(name.Size());
    message_box::Warn(this, QStringLiteral("확인"), unnumbered_reason_);
    return;
  }
  // The field is set in code, so the binder must be refreshed to show the numbered name.
  name.SetAsString(numbered);
  binder_->Refresh();
}

void TfrmMember::dbeTelExit() {
  const QString text = dbeTel_->text();
  // Fewer than seven characters, after trimming, are left as typed.
  if (text.trimmed().size() < 7) return;
  const QString formatted = FormatPhoneNumber(text);
  // Outside editing, leaving the field does not change the record.
  if (!fqrMember_->Editing()) return;
  fqrMember_->FieldByName("TELNO").SetAsString(cp949::FromQStringLossy(formatted));
  binder_->Refresh();
}

void TfrmMember::UpdateButtons() {
  const db::DataSetState state = fqrMember_->State();
  const bool changing = db::IsEditing(state);
  bcmdAppend_->setEnabled(!changing);
  bcmdDelete_->setEnabled(!changing);
  bcmdSelect_->setEnabled(!changing);
  // Save is enabled exactly while a row is being edited or inserted, and the other three buttons
  // exactly while one is not.
  bcmdSave_->setEnabled(changing);
  // Names of existing customers are not retyped (calls and duplicates refer to them); a new
  // row's name, or the first row typed into an empty list, is writable.
  const bool existing_row = state == db::DataSetState::Edit ||
                            (state == db::DataSetState::Browse && !fqrMember_->IsEmpty());
  // In an empty list the name field stays writable, so typing into it can start the first row.
  dbeName_->setReadOnly(existing_row);
}

void TfrmMember::SyncGrid() {
  // A closed dataset gives -1, and a row the model does not have yet is skipped.
  const int row = fqrMember_->Active() ? fqrMember_->RecNo() : -1;
  if (row < 0 || row >= model_->rowCount()) return;
  // The selection is moved only when it differs, which keeps this from feeding back into the
  // currentRowChanged handler.
  if (rdgMember_->selectionModel()->currentIndex().row() != row)
    rdgMember_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  rdgMember_->scrollTo(model_->index(row, 0));
}

void TfrmMember::ReportError(const std::exception& error) {
  // Database error texts are CP949 bytes and are converted for display.
  message_box::Warn(this, QStringLiteral("오류"), cp949::ToQString(error.what()));
}

bool TfrmMember::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Only a move to another control of this window counts as leaving the field.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (watched == dbeName_) dbeNameExit();
      if (watched == dbeTel_) dbeTelExit();
    }
  }
  // The event is always passed on, so focus handling of the fields is unchanged.
  return QWidget::eventFilter(watched, event);
}
