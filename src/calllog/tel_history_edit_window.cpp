/*
 * A stay-on-top editor for one VESPERMALLOW call row, chosen by CallOid (and by CallKey when set)
 * and shown through a FieldBinder over the window's own DataSet. On the first show it centres
 * itself and loads the row, and it closes when that fails. An edit puts the DataSet in edit state,
 * which enables Save and turns Close into Cancel. A post writes only the editor columns that
 * changed, then rereads this row and the opener's row in CallerDataSet. Typing a known customer
 * name, or leaving the number field with a mobile number, copies that customer's number, name,
 * office and group into the row.
 */
#include "calllog/tel_history_edit_window.h"

#include "calllog/row_gone.h"

#include "calllog/caller_name_check.h"
#include "calllog/member_lookup.h"
#include "config/phone_number.h"
#include "config/app_path.h"
#include "config/call_states.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/list_operations.h"
#include "db/table_statements.h"
#include "items/click_label.h"
#include "items/field_binder.h"
#include "items/form_keys.h"
#include "items/item_picker.h"
#include "uikit/message_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFocusEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Only the columns this window shows, and of them only those changed here: the recorder completes
// ETIME and RECFILESIZE of a take that may have been opened here at its start, and writes what the
// line told (TELNO, INOUT, STATE) whenever it has read it; a save must put none of that back.
const char* const kEditorColumns[] = {"INOUT", "STATE", "TELNO", "NAME", "OFFICE", "GROUP1", "BIGO1", "BIGO2", "BIGO3", "MEMO1"};

// Sets only the editor columns that changed: NAME and MEMO1 give "SET NAME = :NAME, MEMO1 =
// :MEMO1". With nothing changed, "OID = OID" keeps the statement valid. The row is matched by its
// DB key and its old OID together.
std::string EditorUpdate(db::DataSet& row) {
  std::string sets;
  for (const char* column : kEditorColumns)
    if (row.FieldChanged(column)) sets += std::string(sets.empty() ? "" : ", ") + column + " = :" + column;
  if (sets.empty()) sets = "OID = OID";
  return "UPDATE VESPERMALLOW SET " + sets + " WHERE RDB$DB_KEY = :OLD_DB_KEY AND OID = :OLD_OID";
}

// Order matters: the index is both the button id in rdbrbInout_ and the position of the INOUT
// value written for that button.
const QString kInoutValues[3] = {QStringLiteral("수신"), QStringLiteral("발신"), QStringLiteral("기타")};

// Gives a field caption its colours and a minimum width, and returns the label so the call can sit
// inside addRow.
QLabel* FieldLabel(QLabel* label, const char* name, const QColor& text, const QColor& background) {
  label->setObjectName(QString::fromLatin1(name));
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; padding: 2px; }")
                           .arg(text.name(), background.name()));
  label->setMinimumWidth(72);
  return label;
}

// Gives an empty icon when the file is not in the System folder.
QIcon GlyphFromSystem(const char* file) {
  const QString path = AppPath(QStringLiteral("System"), QString::fromLatin1(file));
  return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace

// The flags keep the window above others, with only a title, system menu, minimise and close. The
// DataSet selects by :OID, and each post first swaps in EditorUpdate's statement.
TfrmTelHistoryEdit::TfrmTelHistoryEdit(TDm& dm, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dm_(dm),
      fqrTel_(std::make_unique<db::DataSet>(dm.fdbTel)) {
  setObjectName(QStringLiteral("frmTelHistoryEdit"));
  // Every close path destroys the window, and the destructor then closes the DataSet.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("통화 내용 수정"));
  fqrTel_->setObjectName(QStringLiteral("fqrTel"));
  ApplyTableStatements(*fqrTel_, CallTableStatements(), "WHERE OID = :OID");
  fqrTel_->BeforePost = [](db::DataSet& row) { row.SetUpdateSQL(EditorUpdate(row)); };
  fqrTel_->AfterPost = [this](db::DataSet&) { fqrTelAfterPost(); };
  BuildWindow();
  FillLists();
  // The buttons follow edit state. Opening, closing, row changes and state changes also redraw the
  // direction radios, which the binder does not handle.
  connect(fqrTel_.get(), &db::DataSet::stateChanged, this, [this] { UpdateButtons(); });
  for (auto signal : {&db::DataSet::opened, &db::DataSet::closed})
    connect(fqrTel_.get(), signal, this, [this] { ShowInout(); });
  connect(fqrTel_.get(), &db::DataSet::rowChanged, this, [this] { ShowInout(); });
  connect(fqrTel_.get(), &db::DataSet::stateChanged, this, [this] { ShowInout(); });
  UpdateButtons();
}

// The DataSet is closed while the window's members still exist, after OnStateChange has been
// cleared so that closing calls no state callback.
TfrmTelHistoryEdit::~TfrmTelHistoryEdit() {
  fqrTel_->OnStateChange = nullptr;
  if (fqrTel_->Active()) fqrTel_->Close();
}

void TfrmTelHistoryEdit::BuildWindow() {
  const QColor white(Qt::white), black(Qt::black);
  const QColor green(120, 170, 70), light(153, 196, 111), plain(226, 228, 205);

  // One tab page holds every field; Save and Close sit below the tabs.
  auto* pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("pcUser"));
  auto* tsUser = new QWidget(pages);
  tsUser->setObjectName(QStringLiteral("tsUser"));
  pages->addTab(tsUser, QStringLiteral("기본정보"));

  DBText1_ = new QLabel(tsUser);
  DBText1_->setObjectName(QStringLiteral("DBText1"));
  DBText1_->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
  DBText1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sbPlay_ = new QToolButton(tsUser);
  sbPlay_->setObjectName(QStringLiteral("sbPlay"));
  sbPlay_->setText(QStringLiteral("듣기"));
  // Stays hidden until UpdatePlayButton finds a finished take.
  sbPlay_->setVisible(false);
  connect(sbPlay_, &QToolButton::clicked, this, [this] { sbPlayClick(); });

  auto* inoutBox = new QGroupBox(tsUser);
  inoutBox->setObjectName(QStringLiteral("rdbrbInout"));
  auto* inoutLayout = new QHBoxLayout(inoutBox);
  rdbrbInout_ = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(kInoutValues[i], inoutBox);
    radio->setObjectName(QStringLiteral("rdbrbInout%1").arg(i));
    rdbrbInout_->addButton(radio, i);
    inoutLayout->addWidget(radio);
  }
  // The clicked id picks the INOUT value; SetInout edits the row and redraws the radios.
  connect(rdbrbInout_, &QButtonGroup::idClicked, this, [this](int id) { SetInout(kInoutValues[id]); });

  auto makeEdit = [tsUser](const char* name) {
    auto* e = new QLineEdit(tsUser);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  auto makeCombo = [tsUser](const char* name, bool editable) {
    auto* c = new QComboBox(tsUser);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->setMaxVisibleItems(20);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setAttribute(Qt::WA_InputMethodEnabled, true);
    return c;
  };
  dbcbName_ = makeCombo("dbcbName", true);
  // No inline completion: each typed letter is looked up as it stands, and a customer is taken
  // only when the text equals a name exactly.
  dbcbName_->setCompleter(nullptr);
  QFont bold = dbcbName_->font();
  bold.setBold(true);
  dbcbName_->setFont(bold);
  dbeTelno_ = makeEdit("dbeTelno");
  dbcbGroup1_ = makeCombo("dbcbGroup1", false);
  dbeOffice_ = makeEdit("dbeOffice");
  // Array slots 0..2 get the object names dbeBigo1..dbeBigo3 and are bound to BIGO1..BIGO3 below.
  for (int i = 0; i < 3; ++i) dbeBigo_[i] = makeEdit(QStringLiteral("dbeBigo%1").arg(i + 1).toLatin1().constData());
  dbcbState_ = makeCombo("dbcbState", false);
  dbmmMemo1_ = new QPlainTextEdit(tsUser);
  dbmmMemo1_->setObjectName(QStringLiteral("dbmmMemo1"));
  // Tab and Enter pass these two by; the mouse still reaches them.
  dbcbName_->setFocusPolicy(Qt::ClickFocus);
  dbcbState_->setFocusPolicy(Qt::ClickFocus);

  labSosock_ = new ClickLabel(QStringLiteral("그룹  [▼]"), tsUser);
  labState_ = new ClickLabel(QStringLiteral("상 태 [▼]"), tsUser);
  FieldLabel(labSosock_, "labSosock", white, light)->setCursor(Qt::PointingHandCursor);
  FieldLabel(labState_, "labState", white, light)->setCursor(Qt::PointingHandCursor);
  connect(labSosock_, &ClickLabel::clicked, this, [this] { labSosockClick(); });
  connect(labState_, &ClickLabel::clicked, this, [this] { labStateClick(); });
  for (int i = 0; i < 3; ++i) {
    // Slot i takes field_titles entry i, so BIGO1 uses entry 0.
    labFname_[i] = FieldLabel(new QLabel(tsUser), QStringLiteral("labFname%1").arg(i + 1).toLatin1().constData(), black, plain);
    // The user's title replaces the design text "구분 N", also when it is empty (as in the grid).
    labFname_[i]->setText(dm_.app_settings.field_titles[static_cast<std::size_t>(i)].text());
  }

  auto* grid = new QGridLayout();
  int row = 0;
  // Each call puts a caption and its field on the next grid row, so the order of the calls below
  // is the order on screen.
  auto addRow = [&](QLabel* label, QWidget* field) {
    label->setBuddy(field);  // the field's name for a screen reader
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  addRow(FieldLabel(new QLabel(QStringLiteral("이      름"), tsUser), "Label2", white, green), dbcbName_);
  addRow(FieldLabel(new QLabel(QStringLiteral("전화 번호"), tsUser), "Label4", white, green), dbeTelno_);
  addRow(labSosock_, dbcbGroup1_);
  addRow(FieldLabel(new QLabel(QStringLiteral("소      속"), tsUser), "Label10", black, plain), dbeOffice_);
  for (int i = 0; i < 3; ++i) {
    addRow(labFname_[i], dbeBigo_[i]);
    // A field whose title is blank gets an accessible name of its own instead, e.g. "필드 2" for
    // BIGO2.
    if (labFname_[i]->text().trimmed().isEmpty()) dbeBigo_[i]->setAccessibleName(QStringLiteral("필드 %1").arg(i + 1));
  }
  dbmmMemo1_->setAccessibleName(QStringLiteral("메모"));
  addRow(labState_, dbcbState_);

  auto* top = new QHBoxLayout();
  top->addWidget(sbPlay_);
  top->addStretch(1);
  top->addWidget(DBText1_);
  auto* pageLayout = new QVBoxLayout(tsUser);
  pageLayout->addLayout(top);
  pageLayout->addWidget(inoutBox);
  pageLayout->addLayout(grid);
  pageLayout->addWidget(dbmmMemo1_, 1);

  bcmdSave_ = new QPushButton(QStringLiteral("저장"), this);
  bcmdSave_->setObjectName(QStringLiteral("bcmdSave"));
  bcmdClose_ = new QPushButton(QStringLiteral("닫기"), this);
  bcmdClose_->setObjectName(QStringLiteral("bcmdClose"));
  bcmdSave_->setAutoDefault(false);
  bcmdClose_->setAutoDefault(false);
  connect(bcmdSave_, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
  connect(bcmdClose_, &QPushButton::clicked, this, [this] { bcmdCloseClick(); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(bcmdSave_);
  buttons->addWidget(bcmdClose_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(pages, 1);
  layout->addLayout(buttons);
  setFixedSize(434, 509);

  // The binder shows the row in these editors and writes edits back. INOUT is not bound here; it
  // goes through SetInout.
  binder_ = new FieldBinder(*fqrTel_, this);
  binder_->Bind(dbcbName_, "NAME");
  binder_->Bind(dbeTelno_, "TELNO");
  binder_->Bind(dbcbGroup1_, "GROUP1");
  binder_->Bind(dbeOffice_, "OFFICE");
  binder_->Bind(dbeBigo_[0], "BIGO1");
  binder_->Bind(dbeBigo_[1], "BIGO2");
  binder_->Bind(dbeBigo_[2], "BIGO3");
  binder_->Bind(dbcbState_, "STATE");
  binder_->Bind(dbmmMemo1_, "MEMO1");
  // Only edits of the name box start the lookup by exact customer name.
  connect(binder_, &FieldBinder::fieldEdited, this, [this](QWidget* editor, const std::string&) {
    if (editor == dbcbName_) FillFromMemberName();
  });
  // The caption above the fields shows the row's RECFILE, or nothing while the DataSet is closed.
  connect(fqrTel_.get(), &db::DataSet::currentRowChanged, this,
          [this] { DBText1_->setText(fqrTel_->Active() ? fqrTel_->FieldByName("RECFILE").AsQString() : QString()); });
  // Enter moves on through these fields in this order; the memo is not among them.
  InstallEnterMovesFocus({dbcbName_, dbeTelno_, dbcbGroup1_, dbeOffice_, dbeBigo_[0], dbeBigo_[1], dbeBigo_[2], dbcbState_});
  // The filter catches the number field's loss of focus so that dbeTelnoExit can run.
  dbeTelno_->installEventFilter(this);
  // From the number, Tab goes to the group list next.
  setTabOrder(dbeTelno_, dbcbGroup1_);
}

// Each combo is refilled with its own signals blocked, so a refill does not look like a user's
// edit.
void TfrmTelHistoryEdit::FillLists() {
  // Each list: its entries, then an empty first line standing for "no value", sorted.
  auto fill = [this](QComboBox* combo, const std::function<void(QStringList&)>& source) {
    QStringList entries;
    try {
      if (dm_.ConnectDatabase()) source(entries);
    } catch (const db::DbError&) {
      // An error drops a partly filled list, which leaves only the empty entry.
      entries.clear();
    }
    if (entries.isEmpty()) entries << QString("");
    SortItemEntries(entries);
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItems(entries);
    combo->blockSignals(blocked);
  };
  db::Database& database = dm_.fdbTel;
  fill(dbcbGroup1_, [&](QStringList& l) { FillItemList(database, l, 1, QString("")); });
  fill(dbcbState_, [&](QStringList& l) {
    FillItemList(database, l, 2, QString(""));
    // The recorder marks missed calls with a state of its own: shown, and left for the user to change.
    if (!l.isEmpty() && !l.contains(kMissedCallState)) l << kMissedCallState;
  });
  fill(dbcbName_, [&](QStringList& l) { FillDistinctList(database, "MEMBER", "NAME", l, QString("")); });
  // The editable name box starts with empty text rather than the first sorted entry.
  if (dbcbName_->isEditable()) dbcbName_->setEditText(QString());
}

// Loads the row named by CallOid and refreshes every display. It returns false when the identifier
// is shorter than 10 characters or cannot be written in CP949, when the connection or query fails,
// or when no row (or no row with CallKey) is found.
bool TfrmTelHistoryEdit::LoadCallRecord() {
  if (CallOid.size() < 10) return false;
  if (!dm_.ConnectDatabase()) return false;
  try {
    // An open DataSet is closed before its OID parameter changes and it is opened again.
    if (fqrTel_->Active()) fqrTel_->Close();
    const auto oid = cp949::FromQString(CallOid);
    if (!oid) return false;
    fqrTel_->SetParam("OID", db::Value(*oid));
    fqrTel_->Open();
    if (fqrTel_->IsEmpty()) return false;
    fqrTel_->First();
    // Older data may hold several rows with this identifier: the opener's row is the one shown.
    if (!CallKey.empty() && !fqrTel_->Locate(kRowKeyField, db::Value(CallKey))) return false;
  } catch (const db::DbError&) {
    return false;
  }
  // This runs after the try, so only a row that was found reaches the binder, the radios, the
  // caption and the play button.
  binder_->Refresh();
  ShowInout();
  DBText1_->setText(fqrTel_->FieldByName("RECFILE").AsQString());
  UpdatePlayButton();
  return true;
}

// Reloads after a change at another desk, but not while the user is editing, since reloading
// closes the DataSet and would lose those edits.
void TfrmTelHistoryEdit::RowChangedElsewhere() {
  if (!fqrTel_->Active() || fqrTel_->Editing()) return;
  LoadCallRecord();
}

// The play button shows only for a finished take, with ETIME set and different from STIME.
void TfrmTelHistoryEdit::UpdatePlayButton() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) {
    sbPlay_->setVisible(false);
    return;
  }
  const std::string etime = fqrTel_->FieldByName("ETIME").AsString();
  sbPlay_->setVisible(!etime.empty() && etime != fqrTel_->FieldByName("STIME").AsString());
}

void TfrmTelHistoryEdit::ShowInout() {
  const QString value = fqrTel_->Active() && !fqrTel_->IsEmpty() ? fqrTel_->FieldByName("INOUT").AsQString() : QString();
  // Exclusivity is off while the radios are set, so all three can be cleared when INOUT matches
  // none of them, e.g. an empty value or a closed DataSet.
  rdbrbInout_->setExclusive(false);
  for (int i = 0; i < 3; ++i) rdbrbInout_->button(i)->setChecked(value == kInoutValues[i]);
  rdbrbInout_->setExclusive(true);
}

void TfrmTelHistoryEdit::SetInout(const QString& text) {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  try {
    // A value equal to the stored one leaves the DataSet out of edit state, so clicking the radio
    // that is already checked does not enable Save.
    if (fqrTel_->FieldByName("INOUT").AsQString() == text) return;
    if (!fqrTel_->Editing()) fqrTel_->Edit();
    fqrTel_->FieldByName("INOUT").SetAsString(cp949::FromQStringLossy(text));
  } catch (const db::DbError&) {
  }
  // The radios are redrawn even after an error, so they show INOUT as it stands.
  ShowInout();
}

// Save works only while the row is being edited; Close then reads 취소 and cancels instead of
// closing.
void TfrmTelHistoryEdit::UpdateButtons() {
  const bool editing = fqrTel_->Editing();
  bcmdSave_->setEnabled(editing);
  bcmdClose_->setText(editing ? QStringLiteral("취소") : QStringLiteral("닫기"));
  bcmdClose_->setIcon(GlyphFromSystem(editing ? "sb_undo_16x16.bmp" : "sb_exit_16x16.bmp"));
}

// Copies the customer's four fields. The DataSet must already be in edit state, which both callers
// ensure.
void TfrmTelHistoryEdit::CopyMember(const MemberPick& pick) {
  fqrTel_->FieldByName("TELNO").SetAsString(pick.TELNO.str());
  fqrTel_->FieldByName("NAME").SetAsString(pick.NAME.str());
  fqrTel_->FieldByName("OFFICE").SetAsString(pick.OFFICE.str());
  fqrTel_->FieldByName("GROUP1").SetAsString(pick.GROUP1.str());
  binder_->Refresh();
}

// filling_ keeps a second lookup from starting while one is copying a customer into the row.
void TfrmTelHistoryEdit::FillFromMemberName() {
  if (filling_ || !fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  const QString text = dbcbName_->currentText();
  if (text.isEmpty()) return;
  // An empty name, a name CP949 cannot hold, or a name matching no customer leaves the row
  // untouched.
  const auto name = cp949::FromQString(text);
  if (!name) return;
  const auto pick = FindMember(dm_, {}, *name);
  if (!pick) return;
  filling_ = true;
  try {
    if (!fqrTel_->Editing()) fqrTel_->Edit();
    CopyMember(*pick);
  } catch (const db::DbError& e) {
    message_box::Warn(this, QStringLiteral("Vespermallow"), QString::fromLocal8Bit(e.what()));
  }
  filling_ = false;
}

// Only a move to another control of this window counts as leaving the field: switching to another
// program or window, or a context menu opened to paste, must not look up and save a half-typed
// number.
bool TfrmTelHistoryEdit::LeavesForAnotherControl(const QFocusEvent& event) {
  switch (event.reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
      return false;
    default:
      return true;
  }
}

// Runs only while editing, when TELNO holds at least 8 characters after trimming and the name box
// is empty.
void TfrmTelHistoryEdit::dbeTelnoExit() {
  if (!fqrTel_->Active() || !fqrTel_->Editing()) return;
  if (QString::fromLatin1(fqrTel_->FieldByName("TELNO").AsString()).trimmed().size() < 8) return;
  if (!dbcbName_->currentText().isEmpty()) return;
  const QString formatted = FormatPhoneNumber(dbeTelno_->text());
  // Only mobile numbers are formatted and looked up here; others stay as typed.
  if (!formatted.trimmed().startsWith(QStringLiteral("01"))) return;
  try {
    fqrTel_->FieldByName("TELNO").SetAsString(formatted.toStdString());
    binder_->Refresh();
    const auto pick = FindMember(dm_, formatted.trimmed().toStdString(), {});
    // Without a match, the formatted number stays as an unsaved edit. With a match, the copied
    // customer is posted at once.
    if (!pick) return;
    CopyMember(*pick);
  } catch (const db::DbError& e) {
    message_box::Warn(this, QStringLiteral("Vespermallow"), QString::fromLocal8Bit(e.what()));
    return;
  }
  PostRow();
}

// A row gone elsewhere is cancelled, the opener's row is reread and this row is loaded again; the
// window closes when that row no longer exists. Every failure returns false, so the caller stops.
bool TfrmTelHistoryEdit::PostRow() {
  try {
    fqrTel_->Post();
    return true;
  } catch (const db::RowNotFound&) {
    // Deleted or changed at another desk: said, then the row as it is now, or none.
    message_box::Inform(this, QStringLiteral("확인"), RowGoneText(false));
    fqrTel_->Cancel();
    RefreshCallerRow();
    if (!LoadCallRecord()) close();
    return false;
  } catch (const db::DbError& e) {
    message_box::Warn(this, QStringLiteral("Vespermallow"), QString::fromLocal8Bit(e.what()));
    return false;
  }
}

// Runs from AfterPost, so both Save and the automatic post after a number lookup reach it.
void TfrmTelHistoryEdit::fqrTelAfterPost() {
  // This row first: the recorder may have completed the take meanwhile.
  try {
    // The row is reread only outside edit state; an error here is dropped, because the post itself
    // has already succeeded.
    if (fqrTel_->Active() && !fqrTel_->IsEmpty() && !fqrTel_->Editing()) fqrTel_->Refresh();
  } catch (const db::DbError&) {
  }
  UpdatePlayButton();
  RefreshCallerRow();
}

// Moves the opener's DataSet to this call, searching from its first row by CallKey when set and
// otherwise by OID, and rereads that row so its list shows the saved values.
void TfrmTelHistoryEdit::RefreshCallerRow() {
  if (!CallerDataSet || !CallerDataSet->Active()) return;
  try {
    db::DataSet& caller = *CallerDataSet;
    if (caller.Editing()) return;  // the opener's own pending change is not ours to post
    caller.First();
    const bool found = CallKey.empty() ? caller.Locate("OID", db::Value(cp949::FromQStringLossy(CallOid)), true)
                                       : caller.Locate(kRowKeyField, db::Value(CallKey));
    if (found) caller.Refresh();
  } catch (const db::DbError&) {
  }
}

// Opens the group picker on item list 1, refills the combo with what the picker left, and
// refreshes the binder so the row's group is shown again.
void TfrmTelHistoryEdit::labSosockClick() {
  ItemPickerSpec& picker = dm_.group_picker;
  PrepareItemPicker(picker, 1);
  OpenItemPicker(this, dm_.fdbTel, picker);
  RefillItemCombo(dbcbGroup1_, dm_.fdbTel, 1, ItemListOrder::kAlphabetical);
  binder_->Refresh();
}

// The same steps for the state list, item list 2.
void TfrmTelHistoryEdit::labStateClick() {
  ItemPickerSpec& picker = dm_.state_picker;
  PrepareItemPicker(picker, 2);
  OpenItemPicker(this, dm_.fdbTel, picker);
  RefillItemCombo(dbcbState_, dm_.fdbTel, 2, ItemListOrder::kAlphabetical);
  binder_->Refresh();
}

// A warning appears only when there is a problem to tell; a row without a recording fails
// silently.
void TfrmTelHistoryEdit::sbPlayClick() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  QString problem;
  if (!PlayListedRecording(playback, dm_.app_settings, fqrTel_->FieldByName("RECFILE").AsQString(), &problem) &&
      !problem.isEmpty())
    message_box::Warn(this, QStringLiteral("확인"), problem);
}

// The name check runs even when nothing was edited, so Save never closes the window while the name
// is too short.
void TfrmTelHistoryEdit::bcmdSaveClick() {
  if (!CallerNameLongEnough(dbcbName_->currentText())) {
    message_box::Inform(this, QStringLiteral("확인"), CallerNameTooShortMessage());
    return;
  }
  // A failed post keeps the window open; PostRow has already told the user why.
  if (fqrTel_->Active() && fqrTel_->Editing() && !PostRow()) return;
  close();
}

// While editing, this button is Cancel: it drops the edit and redraws the fields without closing.
void TfrmTelHistoryEdit::bcmdCloseClick() {
  if (fqrTel_->Active() && fqrTel_->Editing()) {
    fqrTel_->Cancel();
    binder_->Refresh();
    ShowInout();
    return;
  }
  close();
}

// Only the first show that is not spontaneous positions the window and loads the row; later shows,
// such as a restore from minimised, leave the row alone.
void TfrmTelHistoryEdit::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous() || loaded_) return;
  loaded_ = true;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // The close is queued on the event loop rather than called inside the show handler.
  if (!LoadCallRecord()) QTimer::singleShot(0, this, [this] { close(); });
}

// Only the number field losing focus to another control of this window triggers the lookup; the
// event still goes on to normal handling.
bool TfrmTelHistoryEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbeTelno_ && event->type() == QEvent::FocusOut && LeavesForAnotherControl(*static_cast<QFocusEvent*>(event)))
    dbeTelnoExit();
  return QWidget::eventFilter(watched, event);
}
