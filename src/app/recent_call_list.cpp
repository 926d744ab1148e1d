#include "app/recent_call_list.h"

#include "calllog/call_grid.h"
#include "calllog/row_gone.h"
#include "calllog/take_in_progress.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/shared_statements.h"
#include "db/table_statements.h"
#include "uikit/message_box.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const std::vector<CallGridColumn>& Columns() {
  static const std::vector<CallGridColumn> columns = {
      {"INOUT", QStringLiteral("수/발"), 0, Qt::AlignCenter},
      {"TELNO", QStringLiteral("전화 번호"), 93, Qt::AlignLeft | Qt::AlignVCenter},
      {"NAME", QStringLiteral("이름"), 154, Qt::AlignLeft | Qt::AlignVCenter},
      {"STIME", QStringLiteral("녹음 시각"), 89, Qt::AlignRight | Qt::AlignVCenter},
      {"RECFILE", QStringLiteral("녹음 파일"), 206, Qt::AlignCenter},
      {"OFFICE", QStringLiteral("소속"), 216, Qt::AlignLeft | Qt::AlignVCenter},
      {"RECFILESIZE", QStringLiteral("파일 Size"), 70, Qt::AlignLeft | Qt::AlignVCenter},
  };
  return columns;
}

// The indicator column: an arrow at the current row, no numbers.
class IndicatorHeader : public QHeaderView {
 public:
  explicit IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    if (view && view->currentIndex().isValid() && view->currentIndex().row() == logical) {
      const QPointF c = QRectF(rect).center();
      const QPolygonF arrow({c + QPointF(-2, -4), c + QPointF(3, 0), c + QPointF(-2, 4)});
      painter->setBrush(Qt::black);
      painter->setPen(Qt::NoPen);
      painter->drawPolygon(arrow);
    }
    painter->restore();
  }
};

}  // namespace

RecentCallList::RecentCallList(TDm& dm, QWidget* parent)
    : QWidget(parent), dm_(dm), fqrTel_(std::make_unique<db::DataSet>(dm.fdbTel)) {
  setObjectName(QStringLiteral("Panel3"));
  fqrTel_->setObjectName(QStringLiteral("fqrTel"));
  ApplyTableStatements(*fqrTel_, CallTableStatements());
  fqrTel_->BeforeEdit = [this](db::DataSet& ds) { fqrTelBeforeEdit(ds); };
  fqrTel_->BeforePost = [this](db::DataSet& ds) { fqrTelBeforePost(ds); };

  pnList_ = new QWidget(this);
  pnList_->setObjectName(QStringLiteral("pnList"));
  pnList_->setAutoFillBackground(true);
  auto* title = new QLabel(QStringLiteral("녹음 리스트"), pnList_);
  sbResult_ = new QToolButton(pnList_);
  sbResult_->setObjectName(QStringLiteral("sbResult"));
  sbResult_->setAutoRaise(true);
  sbResult_->setToolTip(QStringLiteral("다시 읽기"));
  sbResult_->setText(QStringLiteral("↻"));
  sbResult_->setAccessibleName(sbResult_->toolTip());
  connect(sbResult_, &QToolButton::clicked, this, [this] { RefreshRecentList(limit_); });
  auto* title_layout = new QHBoxLayout(pnList_);
  title_layout->setContentsMargins(6, 2, 2, 2);
  title_layout->addWidget(title, 1, Qt::AlignCenter);
  title_layout->addWidget(sbResult_);

  model_ = new CallGridModel(*fqrTel_, this);
  rdgTel_ = new QTableView(this);
  rdgTel_->setObjectName(QStringLiteral("rdgTel"));
  rdgTel_->setAccessibleName(QStringLiteral("녹음 리스트"));
  rdgTel_->setVerticalHeader(new IndicatorHeader(rdgTel_));
  rdgTel_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SetUpCallGrid(rdgTel_, model_, Columns());
  rdgTel_->verticalHeader()->setFixedWidth(12);  // the indicator arrow only
  rdgTel_->installEventFilter(this);
  connect(rdgTel_, &QTableView::doubleClicked, this, [this] { rdgTelDblClick(); });
  // Whatever moved the cursor (a take's new row, an editor's save), it comes back to the highlight
  // once that is done; the actions below also make sure of it before they act.
  connect(fqrTel_.get(), &db::DataSet::currentRowChanged, this, [this] { ScheduleFollowHighlight(); });
  connect(fqrTel_.get(), &db::DataSet::stateChanged, this, [this] { ScheduleFollowHighlight(); });
  connect(rdgTel_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) {
            model_->MakeCurrent(index.row());
            rdgTel_->verticalHeader()->viewport()->update();
          });
  ConfigureColumns();

  pmResult_ = new QMenu(this);
  pmResult_->setObjectName(QStringLiteral("pmResult"));
  QAction* play = pmResult_->addAction(QStringLiteral("녹음 파일 듣기"));
  play->setObjectName(QStringLiteral("nnPlay"));
  connect(play, &QAction::triggered, this, [this] { nnPlayClick(); });
  rdgTel_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rdgTel_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmResult_->popup(rdgTel_->viewport()->mapToGlobal(pos)); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnList_);
  layout->addWidget(rdgTel_, 1);
}

RecentCallList::~RecentCallList() {
  rdgTel_->setModel(nullptr);
  if (fqrTel_->Active()) fqrTel_->Close();
}

void RecentCallList::ConfigureColumns() { ApplyCallGridColumns(rdgTel_, model_, Columns(), nullptr); }

void RecentCallList::LoadGridFonts() {
  // The grid's first layout loads its fonts (a Hangul one found through fontconfig) and shapes
  // the titles: done while the database is still opening, it overlaps the opening instead of
  // following it.
  QFont bold = rdgTel_->horizontalHeader()->font();
  bold.setBold(true);  // the header measures its titles bold
  const QFontMetrics header = rdgTel_->horizontalHeader()->fontMetrics();
  const QFontMetrics header_bold(bold);
  const QFontMetrics cells = rdgTel_->fontMetrics();
  for (const CallGridColumn& column : Columns()) {
    header.boundingRect(column.title);
    header_bold.boundingRect(column.title);
    cells.boundingRect(column.title);
  }
  cells.boundingRect(QStringLiteral("0123456789-:. "));
}

void RecentCallList::RefreshRecentList(int limit) {
  limit_ = limit;
  if (dm_.OpeningInBackground()) LoadGridFonts();
  if (!dm_.ConnectDatabase()) return;
  // The highlighted row stays highlighted when it is still listed, in its column and at its place
  // on the screen: rows of other lines and desks come in above it while the user reads.
  std::string highlighted;
  const int column = std::max(0, rdgTel_->currentIndex().column());
  int highlighted_row = -1;
  const int scrolled = rdgTel_->verticalScrollBar()->value();
  if (fqrTel_->Active() && !fqrTel_->Editing() && FollowHighlight()) {
    highlighted = fqrTel_->FieldByName(kRowKeyField).AsString();
    highlighted_row = fqrTel_->RecNo();
  }
  try {
    if (fqrTel_->Active()) fqrTel_->Close();
    fqrTel_->SetSelectSQL(RecentCallsSelect(limit));
    fqrTel_->Open();
    // The list is short: show all of it at once rather than as the view scrolls.
    while (model_->canFetchMore()) model_->fetchMore();
    if (!highlighted.empty()) fqrTel_->Locate(kRowKeyField, db::Value(highlighted));
  } catch (const db::DbError&) {
    // Unreachable or broken database: the list stays empty, without a message.
  }
  ConfigureColumns();
  if (fqrTel_->Active() && fqrTel_->RecNo() >= 0) {
    const QModelIndex at = model_->index(fqrTel_->RecNo(), std::min(column, std::max(0, model_->columnCount() - 1)));
    const bool kept = !highlighted.empty() && fqrTel_->FieldByName(kRowKeyField).AsString() == highlighted;
    {
      // Placed below, not scrolled to by the view.
      const bool auto_scroll = rdgTel_->hasAutoScroll();
      rdgTel_->setAutoScroll(false);
      rdgTel_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      rdgTel_->setAutoScroll(auto_scroll);
    }
    if (kept && highlighted_row >= 0)
      rdgTel_->verticalScrollBar()->setValue(scrolled + fqrTel_->RecNo() - highlighted_row);
    else
      rdgTel_->scrollTo(at);
  }
}

bool RecentCallList::FollowHighlight() {
  follow_pending_ = false;
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return false;
  if (fqrTel_->Editing()) return true;  // a pending change stays on its own row
  const QModelIndex current = rdgTel_->currentIndex();
  if (!current.isValid()) {
    if (fqrTel_->RecNo() < 0) return false;
    rdgTel_->selectionModel()->setCurrentIndex(model_->index(fqrTel_->RecNo(), 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
  }
  try {
    if (fqrTel_->RecNo() != current.row() && !fqrTel_->MoveTo(current.row())) return false;
  } catch (const db::DbError&) {
    return false;
  }
  return true;
}

void RecentCallList::ScheduleFollowHighlight() {
  if (follow_pending_) return;
  follow_pending_ = true;
  // Later, not now: whoever moved the cursor may still be working at its row (First, then Insert).
  QTimer::singleShot(0, this, [this] {
    if (follow_pending_) FollowHighlight();
  });
}

void RecentCallList::SetTakeInProgress(const QString& oid) {
  take_key_.clear();
  if (oid.isEmpty() || !fqrTel_->Active()) return;
  const db::Field* id = fqrTel_->FindField("OID");
  const db::Field* key = fqrTel_->FindField(kRowKeyField);
  if (!id || !key) return;
  const std::string wanted = cp949::FromQStringLossy(oid);
  for (int row = 0; row < fqrTel_->FetchedCount(); ++row)
    if (fqrTel_->RowValue(row, id->Index()).AsString() == wanted) {
      take_key_ = fqrTel_->RowValue(row, key->Index()).AsString();
      return;
    }
}

bool RecentCallList::IsTakeRow() {
  return !take_key_.empty() && fqrTel_->FieldByName(kRowKeyField).AsString() == take_key_;
}

void RecentCallList::fqrTelBeforeEdit(db::DataSet& ds) { savedEndTime_ = ds.FieldByName("ETIME").AsString(); }

void RecentCallList::fqrTelBeforePost(db::DataSet& ds) {
  // Nothing posted through this list changes a call's end time; a new take's row keeps its own.
  if (ds.State() == db::DataSetState::Edit) ds.FieldByName("ETIME").SetAsString(savedEndTime_);
}

void RecentCallList::nnPlayClick() {
  if (!FollowHighlight()) return;
  QString problem;
  if (!PlayListedRecording(playback, dm_.app_settings, fqrTel_->FieldByName("RECFILE").AsQString(), &problem) &&
      !problem.isEmpty())
    message_box::Warn(this, QStringLiteral("확인"), problem);
}

void RecentCallList::rdgTelDblClick() {
  if (!FollowHighlight()) return;
  emit editRequested(fqrTel_->FieldByName("OID").AsQString());
}

void RecentCallList::DeleteCurrentRow() {
  if (!FollowHighlight()) return;
  if (IsTakeRow()) {
    message_box::Inform(this, QStringLiteral("확인"), TakeInProgressNotDeletedText());
    return;
  }
  if (message_box::Ask(this, QStringLiteral("확인"), QStringLiteral("레코드를 삭제하시겠습니까?"),
                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  // The question may have waited while a take started: the highlight is still the row asked about.
  if (!FollowHighlight() || IsTakeRow()) return;
  try {
    fqrTel_->Delete();
  } catch (const db::RowNotFound&) {
    message_box::Inform(this, QStringLiteral("확인"), RowGoneText(true));
    RefreshRecentList(limit_);
  } catch (const db::DbError& e) {
    message_box::Warn(this, QStringLiteral("Vespermallow"), QString::fromLocal8Bit(e.what()));
  }
}

bool RecentCallList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rdgTel_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
      DeleteCurrentRow();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
