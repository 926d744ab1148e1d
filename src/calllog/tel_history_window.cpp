/*
 * Browses recorded calls: a search bar (date range, name or office, phone, direction, state)
 * builds a query that RunSearch opens into fqrTel_, and a grid shows the result through a
 * CallGridModel. Grid selection and dataset cursor follow each other through MakeCurrent and
 * FollowCurrentRow. Editing happens in TfrmTelHistoryEdit windows that point at fqrTel_, so they
 * are destroyed before it. The constructor sets the default range before the first show. Each
 * non-spontaneous show places the window once and runs a search again. Deleting is refused while
 * the current row is the take in progress.
 */
#include "calllog/tel_history_window.h"

#include "calllog/call_grid.h"
#include "calllog/call_view_fields.h"
#include "calllog/take_in_progress.h"
#include "calllog/row_gone.h"
#include "calllog/tel_history_edit_window.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/list_operations.h"
#include "db/record_id.h"
#include "db/shared_statements.h"
#include "db/table_statements.h"
#include "items/form_keys.h"
#include "uikit/message_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Alignments used by the column table below.
const Qt::Alignment kCentre = Qt::AlignCenter;
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Built once and shared: BuildWindow sets up the grid from this list, and RunSearch applies it
// again with the app settings after every search. Each entry gives a field, its heading, a width
// and an alignment.
const std::vector<CallGridColumn>& HistoryColumns() {
  static const std::vector<CallGridColumn> columns = {
      {"INOUT", QStringLiteral("수/발"), 49, kCentre},
      {"TELNO", QStringLiteral("전화 번호"), 119, kCentre},
      {"STIME", QStringLiteral("시각"), 108, kRight},
      {"NAME", QStringLiteral("이름"), 125, kCentre},
      {"OFFICE", QStringLiteral("소속"), 172, kCentre},
      {"VIEWSIZEKB", QStringLiteral("Size(Kb)"), 70, kRight},  // numbers sit on the right by default
      {"VIEWTIMES", QStringLiteral("시간"), 48, kCentre},
      {"BIGO1", QStringLiteral("항목 1"), 271, kLeft},
      {"BIGO2", QStringLiteral("항목 2"), 268, kLeft},
      {"BIGO3", QStringLiteral("항목 3"), 317, kLeft},
      {"RECFILE", QStringLiteral("녹음 파일명"), 178, kCentre},
  };
  return columns;
}

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

// The window stays above others and deletes itself when closed. The dataset uses the data module's
// fdbTel connection, and fsData_ stores the window position under the key "TfrmTelHistory".
TfrmTelHistory::TfrmTelHistory(TDm& dm, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint),
      dm_(dm),
      fqrTel_(std::make_unique<db::DataSet>(dm.fdbTel)),
      fsData_(this, QStringLiteral("TfrmTelHistory")) {
  setObjectName(QStringLiteral("frmTelHistory"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("녹음 내역 확인"));
  resize(915, 518);

  fqrTel_->setObjectName(QStringLiteral("fqrTel"));
  // A search may list every call of years: about 7 MB of rows stay in memory (at ~330 bytes each),
  // the rest is read again as the grid scrolls back to it.
  fqrTel_->SetRowWindow(20480);
  // This condition matches no row, so the statements select nothing until RunSearch replaces the
  // condition.
  ApplyTableStatements(*fqrTel_, CallTableStatements(), "WHERE 1 = 0");
  AddCallViewFields(*fqrTel_);
  // ETIME is taken when editing begins and written back before an edit is posted, so any change to
  // it in between is undone. For example, if it read 10:05 at BeforeEdit, the post writes 10:05.
  // Inserts are left as they are.
  fqrTel_->BeforeEdit = [this](db::DataSet& ds) { SavedEndTime = ds.FieldByName("ETIME").AsString(); };
  fqrTel_->BeforePost = [this](db::DataSet& ds) {
    if (ds.State() == db::DataSetState::Edit) ds.FieldByName("ETIME").SetAsString(SavedEndTime);
  };
  // New rows take their OID from NextRecordId on the same connection.
  fqrTel_->OnNewRecord = [this](db::DataSet& ds) { ds.FieldByName("OID").SetAsString(NextRecordId(dm_.fdbTel)); };
  // The play button shows only for an open, non-empty result whose current row names a recording
  // file.
  fqrTel_->AfterScroll = [this](db::DataSet& ds) {
    sbPlay_->setVisible(ds.Active() && !ds.IsEmpty() && !ds.FieldByName("RECFILE").AsString().empty());
  };
  connect(fqrTel_.get(), &db::DataSet::stateChanged, this, [this](db::DataSetState s) { UpdateButtons(s); });

  BuildWindow();

  // The default range is set before the first show, and so before the first search reads the
  // filter.
  const HistorySearchFilter range = DefaultHistorySearchRange(QDateTime::currentDateTime());
  filter_.start->setDateTime(range.from);
  filter_.end->setDateTime(range.to);
  filter_.FillStates(dm_, true);
}

// Order matters: editors first, then the grid drops its model, then the dataset closes, so nothing
// reads rows from a closed dataset.
TfrmTelHistory::~TfrmTelHistory() {
  // Editors opened from here go first: they refer to this window's dataset.
  for (auto* editor : findChildren<TfrmTelHistoryEdit*>()) delete editor;
  rdgTel_->setModel(nullptr);
  if (fqrTel_->Active()) fqrTel_->Close();
}

void TfrmTelHistory::BuildWindow() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("pnSearch"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 4, 4, 4);

  // The filter widgets must exist before the bar's layout adds them. Enter in the name and phone
  // fields moves focus onward.
  filter_ = HistoryFilterFields::Make(this);
  bcmdSeek_ = new QPushButton(QStringLiteral("검색"), this);
  bcmdSeek_->setObjectName(QStringLiteral("bcmdSeek"));
  connect(bcmdSeek_, &QPushButton::clicked, this, [this] { bcmdSeekClick(); });
  InstallEnterMovesFocus({filter_.name, filter_.tel});

  // Each field is read by its label (the two dates by what they bound).
  filter_.start->setAccessibleName(QStringLiteral("검색 시작 일시"));
  filter_.end->setAccessibleName(QStringLiteral("검색 끝 일시"));
  barLayout->addWidget(filter_.start);
  barLayout->addWidget(MakeLabel("Label23", QStringLiteral("부터"), this));
  barLayout->addWidget(filter_.end);
  barLayout->addWidget(MakeLabel("Label25", QStringLiteral("까지"), this));
  barLayout->addSpacing(8);
  // The buddy ties each label to its field, so the label's mnemonic moves focus there.
  const auto labelled = [](QLabel* label, QWidget* field) {
    label->setBuddy(field);
    return label;
  };
  barLayout->addWidget(labelled(MakeLabel("Label2", QStringLiteral("이름/소속"), this), filter_.name));
  barLayout->addWidget(filter_.name, 1);
  barLayout->addWidget(labelled(MakeLabel("Label5", QStringLiteral("전화번호"), this), filter_.tel));
  barLayout->addWidget(filter_.tel, 1);
  barLayout->addWidget(labelled(MakeLabel("Label1", QStringLiteral("수신/발신"), this), filter_.inout));
  barLayout->addWidget(filter_.inout);
  barLayout->addWidget(labelled(MakeLabel("Label3", QStringLiteral("상태"), this), filter_.state));
  barLayout->addWidget(filter_.state);
  barLayout->addWidget(bcmdSeek_);

  // Selecting in the grid makes that row current in the dataset. When the dataset moves,
  // FollowCurrentRow moves the grid. Its early return when the row is already current stops the
  // two from feeding each other.
  model_ = new CallGridModel(*fqrTel_, this);
  rdgTel_ = new QTableView(this);
  rdgTel_->setObjectName(QStringLiteral("rdgTel"));
  rdgTel_->setAccessibleName(QStringLiteral("녹음 내역"));
  SetUpCallGrid(rdgTel_, model_, HistoryColumns());
  FitRowNumberHeader(rdgTel_);
  connect(rdgTel_, &QTableView::doubleClicked, this, [this] { OpenEditor(); });
  connect(rdgTel_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) {
            if (index.isValid()) model_->MakeCurrent(index.row());
          });
  connect(model_, &DataSetTableModel::currentRowChanged, this, [this](int row) { FollowCurrentRow(row); });

  // Context menu, in its order; Del acts in the grid only, so it never deletes while typing.
  pmGrid_ = new QMenu(this);
  pmGrid_->setObjectName(QStringLiteral("pmGrid"));
  auto addItem = [this](const char* name, const QString& text, auto handler) {
    QAction* action = pmGrid_->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  addItem("nnEdit", QStringLiteral("정보 확인"), [this] { OpenEditor(); });
  pmGrid_->addSeparator();
  addItem("nnPlay", QStringLiteral("녹취 자료 듣기"), [this] { sbPlayClick(); });
  // The rename item stays hidden, but its handler is still connected.
  addItem("nnRename", QStringLiteral("녹취 파일 다른이름으로 저장"), [this] { nnRenameClick(); })->setVisible(false);
  pmGrid_->addSeparator();
  QAction* pmDelete = addItem("pmDelete", QStringLiteral("삭제"), [this] { bcmdDeleteClick(); });
  // WidgetShortcut limits Del to the grid having focus.
  pmDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  pmDelete->setShortcutContext(Qt::WidgetShortcut);
  rdgTel_->addAction(pmDelete);
  rdgTel_->installEventFilter(this);  // Del also when the shortcut map does not see the key
  pmGrid_->addSeparator();
  QAction* n19 = addItem("N19", QStringLiteral("엑셀 파일로 저장"), [this] { bcmdExcelClick(); });
  // Alt+P exports from anywhere in the window, not only from the grid.
  n19->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
  n19->setShortcutContext(Qt::WindowShortcut);
  addAction(n19);
  pmGrid_->addSeparator();
  addItem("nnPositionsave", QStringLiteral("위치저장"), [this] { nnPositionsaveClick(); });
  // Menu positions arrive in viewport coordinates and are mapped to global ones.
  rdgTel_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rdgTel_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmGrid_->popup(rdgTel_->viewport()->mapToGlobal(pos)); });

  auto* buttons = new QWidget(this);
  buttons->setObjectName(QStringLiteral("pnButtons"));
  auto* buttonLayout = new QHBoxLayout(buttons);
  buttonLayout->setContentsMargins(4, 4, 4, 4);
  sbPlay_ = new QToolButton(this);
  sbPlay_->setObjectName(QStringLiteral("sbPlay"));
  sbPlay_->setText(QStringLiteral("듣기"));
  sbPlay_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  sbPlay_->setVisible(false);
  connect(sbPlay_, &QToolButton::clicked, this, [this] { sbPlayClick(); });
  auto makeButton = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  bcmdEdit_ = makeButton("bcmdEdit", QStringLiteral("수정"));
  bcmdSave_ = makeButton("bcmdSave", QStringLiteral("저장"));
  bcmdDelete_ = makeButton("bcmdDelete", QStringLiteral("삭제"));
  bcmdExcel_ = makeButton("bcmdExcel", QStringLiteral("엑셀 저장"));
  bcmdStats_ = makeButton("bcmdStats", QStringLiteral("통계"));
  // Save starts disabled. UpdateButtons enables it only while the dataset is editing.
  bcmdSave_->setEnabled(false);
  connect(bcmdEdit_, &QPushButton::clicked, this, [this] { OpenEditor(); });
  connect(bcmdSave_, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
  connect(bcmdDelete_, &QPushButton::clicked, this, [this] { bcmdDeleteClick(); });
  connect(bcmdExcel_, &QPushButton::clicked, this, [this] { bcmdExcelClick(); });
  connect(bcmdStats_, &QPushButton::clicked, this, [this] { bcmdStatsClick(); });
  buttonLayout->addWidget(sbPlay_);
  buttonLayout->addStretch(1);
  buttonLayout->addWidget(bcmdEdit_);
  buttonLayout->addWidget(bcmdSave_);
  buttonLayout->addWidget(bcmdDelete_);
  buttonLayout->addWidget(bcmdExcel_);
  buttonLayout->addWidget(bcmdStats_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  layout->addWidget(bar);
  layout->addWidget(rdgTel_, 1);
  layout->addWidget(buttons);
}

HistorySearchFilter TfrmTelHistory::CurrentFilter() const { return filter_.Read(); }

// Any open result is closed first, so a rejected filter leaves the grid empty beside its warning.
// The early returns after an invalid filter or a failed connection also skip reapplying the
// columns.
void TfrmTelHistory::RunSearch() {
  QString error;
  const auto query = BuildHistorySearch(CurrentFilter(), &error);
  try {
    if (fqrTel_->Active()) fqrTel_->Close();
    if (!query) {
      message_box::Warn(this, QStringLiteral("확인"), error);
      return;
    }
    if (!dm_.ConnectDatabase()) return;
    ApplyTableStatements(*fqrTel_, CallTableStatements(), query->condition, query->order);
    // Parameters of the previous search are cleared, so none linger into this query.
    fqrTel_->ClearParams();
    for (const auto& [name, value] : query->params) fqrTel_->SetParam(name, value);
    fqrTel_->SetRowWindowSeek(query->seek_column, query->seek_param);
    // Rows scrolled back to are read again by their record handles: a window left open all day then
    // keeps no snapshot open on the server (which would hold back the collection of old versions).
    // A handle may belong to another call by then: the row must still be the call it was, and
    // still be one the search finds.
    fqrTel_->SetRowWindowKey(kRowKeyField, CallTableStatements().keyed_select, "OID", query->filter);
    fqrTel_->Open();
    fqrTel_->First();
  } catch (const db::DbError&) {
    // A failing search leaves the grid empty, without a message.
    if (fqrTel_->Active()) fqrTel_->Close();
  }
  // Columns are reapplied even after a failed search, when the grid is empty.
  ApplyCallGridColumns(rdgTel_, model_, HistoryColumns(), &dm_.app_settings);
  // Only a non-empty result gets a selected first row.
  if (fqrTel_->Active() && !fqrTel_->IsEmpty()) rdgTel_->selectRow(0);
}

// Rows outside the model are ignored. The grid keeps its current column: current (3,2) and row 5
// give (5,2), and with no current index it uses column 0.
void TfrmTelHistory::FollowCurrentRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex current = rdgTel_->currentIndex();
  if (current.isValid() && current.row() == row) return;
  rdgTel_->setCurrentIndex(model_->index(row, current.isValid() ? current.column() : 0));
}

// An Inactive state, as when RunSearch closes the dataset, leaves the buttons as they were.
// Otherwise Edit, Delete and Excel are enabled only outside editing, and Save only inside it.
void TfrmTelHistory::UpdateButtons(db::DataSetState state) {
  if (state == db::DataSetState::Inactive) return;  // a closed dataset keeps the last state
  const bool editing = db::IsEditing(state);
  bcmdEdit_->setEnabled(!editing);
  bcmdDelete_->setEnabled(!editing);
  bcmdExcel_->setEnabled(!editing);
  bcmdSave_->setEnabled(editing);
}

// Each call opens a new editor, so several can be open at once. The editor is parented here so the
// destructor finds it with findChildren. It gets the row's OID and record handle, this dataset,
// and the playback hooks. Any exception while doing this returns nullptr without a message.
TfrmTelHistoryEdit* TfrmTelHistory::OpenEditor() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return nullptr;
  try {
    auto* editor = new TfrmTelHistoryEdit(dm_, this);
    editor->CallOid = fqrTel_->FieldByName("OID").AsQString();
    editor->CallKey = fqrTel_->FieldByName(kRowKeyField).AsString();
    editor->CallerDataSet = fqrTel_.get();
    editor->playback = playback;
    editor->show();
    return editor;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void TfrmTelHistory::ShowError(const QString& text) { message_box::Warn(this, QStringLiteral("Vespermallow"), text); }

// The current row counts as the take in progress only when the hook is set, returns a non-empty
// id, and that id equals the row's OID.
bool TfrmTelHistory::CurrentRowIsTakeInProgress() {
  const QString take = TakeInProgressId ? TakeInProgressId() : QString();
  return !take.isEmpty() && fqrTel_->Active() && !fqrTel_->IsEmpty() && fqrTel_->FieldByName("OID").AsQString() == take;
}

// The question defaults to No, so Enter does not delete.
void TfrmTelHistory::bcmdDeleteClick() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  if (CurrentRowIsTakeInProgress()) {
    message_box::Inform(this, QStringLiteral("확인"), TakeInProgressNotDeletedText());
    return;
  }
  if (message_box::Ask(this, QStringLiteral("확인"),
                       QStringLiteral("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? "),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // The question may have waited while a take started on this row's call.
  if (CurrentRowIsTakeInProgress()) return;
  try {
    fqrTel_->Delete();  // the recording file stays where it is
  } catch (const db::RowNotFound&) {
    // The row was already gone: RowGone reports it and searches again.
    RowGone(true);
  } catch (const db::DbError& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
}

// Posting needs edit or insert state. A row deleted elsewhere meanwhile is reported through
// RowGone(false).
void TfrmTelHistory::bcmdSaveClick() {
  if (!fqrTel_->Editing()) return;
  try {
    fqrTel_->Post();
  } catch (const db::RowNotFound&) {
    RowGone(false);
  } catch (const db::DbError& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
}

// Any pending edit is cancelled first, so the dataset leaves edit state before RunSearch closes
// and reopens it.
void TfrmTelHistory::RowGone(bool deleting) {
  message_box::Inform(this, QStringLiteral("확인"), RowGoneText(deleting));
  if (fqrTel_->Editing()) fqrTel_->Cancel();
  RunSearch();
}

// A message appears only when playing fails and gives a reason. A failure with no reason stays
// silent.
void TfrmTelHistory::sbPlayClick() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  QString problem;
  if (!PlayListedRecording(playback, dm_.app_settings, fqrTel_->FieldByName("RECFILE").AsQString(), &problem) &&
      !problem.isEmpty())
    message_box::Warn(this, QStringLiteral("확인"), problem);
}

// The path is resolved through the playback hooks and settings. An empty RECFILE, or a path that
// is not an existing file, ends with a notice.
void TfrmTelHistory::nnRenameClick() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  const QString source = ListedRecordingPath(playback, dm_.app_settings, fqrTel_->FieldByName("RECFILE").AsQString());
  if (fqrTel_->FieldByName("RECFILE").AsString().empty() || !QFileInfo(source).isFile()) {
    message_box::Inform(this, QStringLiteral("Vespermallow"),
                        QStringLiteral("다른 이름으로 저장 할 파일이 없습니다. (녹취 파일을 찾을수 없습니다.)"));
    return;
  }
  QString target;
  // The ChooseSaveFileName hook, when set, replaces the file dialog. Both start from the name
  // record.wav.
  if (ChooseSaveFileName) {
    target = ChooseSaveFileName(this, QStringLiteral("record.wav"));
  } else {
    QFileDialog dialog(this, QStringLiteral("소리 파일 다른이름으로 저장"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Wave File (*.wav)"));
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.selectFile(QStringLiteral("record.wav"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) target = dialog.selectedFiles().first();
  }
  if (target.isEmpty()) return;
  // Copying a file onto itself would first remove the only copy.
  if (QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) return;
  // The existing target is removed first because QFile::copy does not overwrite an existing file.
  QFile::remove(target);
  QFile::copy(source, target);
}

void TfrmTelHistory::bcmdExcelClick() {
  // This check stops the menu item and Alt+P from exporting while editing, since UpdateButtons
  // disables the button then.
  if (!bcmdExcel_->isEnabled()) return;
  if (ExportGridToExcel) ExportGridToExcel(rdgTel_, *fqrTel_, QStringLiteral("RECORDING INFO"), false, false);
}

void TfrmTelHistory::nnPositionsaveClick() { fsData_.Save(); }

void TfrmTelHistory::bcmdStatsClick() {
  // Statistics get the filter as it stands on the bar now, which may differ from the one last
  // searched.
  if (OpenStatistics) OpenStatistics(CurrentFilter());
}

void TfrmTelHistory::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows sent by the window system, such as restoring from minimized, neither move the window nor
  // search again.
  if (event->spontaneous()) return;
  if (!placed_) {
    placed_ = true;
    // Placement happens once: the saved position if fsData_ has one, otherwise the frame centred
    // on the primary screen's available area.
    if (!fsData_.Restore()) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
      }
    }
  }
  RunSearch();
}

void TfrmTelHistory::closeEvent(QCloseEvent* event) {
  // The position is saved on every close, as well as from the menu item.
  fsData_.Save();
  QWidget::closeEvent(event);
}

bool TfrmTelHistory::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rdgTel_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only an unmodified Del deletes, and the event is consumed. Shift+Del and other combinations
    // pass on to the grid.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      bcmdDeleteClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
