#include "app/recent_call_list.h"

#include "calllog/call_cell_colors.h"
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
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct ColumnSpec {
  const char* field;
  const char* title;
  int width;  // 0: the grid's default
  Qt::Alignment alignment;
};

const ColumnSpec kColumns[] = {
    {"INOUT", "수/발", 0, Qt::AlignCenter},
    {"TELNO", "전화 번호", 93, Qt::AlignLeft | Qt::AlignVCenter},
    {"NAME", "이름", 154, Qt::AlignLeft | Qt::AlignVCenter},
    {"STIME", "녹음 시각", 89, Qt::AlignRight | Qt::AlignVCenter},
    {"RECFILE", "녹음 파일", 206, Qt::AlignCenter},
    {"OFFICE", "소속", 216, Qt::AlignLeft | Qt::AlignVCenter},
    {"RECFILESIZE", "파일 Size", 70, Qt::AlignLeft | Qt::AlignVCenter},
};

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

// Paints each cell with the colours of its column (and of the call's direction).
class CallCellDelegate : public QStyledItemDelegate {
 public:
  CallCellDelegate(DataSetTableModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const int field = model_->FieldIndexOfColumn(index.column());
    const std::string name = field >= 0 ? model_->dataset().FieldAt(field).Name() : std::string();
    const QString text = index.data().toString();
    const bool current = option->state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const CallCellColor colors = CallCellColors(name, text, current);
    option->backgroundBrush = colors.background;
    option->palette.setColor(QPalette::Text, colors.text);
    option->palette.setColor(QPalette::HighlightedText, colors.text);
    option->palette.setColor(QPalette::Highlight, colors.background);
    for (const ColumnSpec& c : kColumns)
      if (name == c.field) option->displayAlignment = c.alignment;
  }

 private:
  DataSetTableModel* model_;
};

}  // namespace

RecentCallList::RecentCallList(db::Database& database, QWidget* parent)
    : QWidget(parent), fqrTel_(std::make_unique<db::DataSet>(database)) {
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
  connect(sbResult_, &QToolButton::clicked, this, [this] { RefreshRecentList(limit_); });
  auto* title_layout = new QHBoxLayout(pnList_);
  title_layout->setContentsMargins(6, 2, 2, 2);
  title_layout->addWidget(title, 1, Qt::AlignCenter);
  title_layout->addWidget(sbResult_);

  model_ = new DataSetTableModel(*fqrTel_, this);
  std::vector<std::string> fields;
  for (const ColumnSpec& c : kColumns) fields.emplace_back(c.field);
  model_->SetColumns(fields);

  rdgTel_ = new QTableView(this);
  rdgTel_->setObjectName(QStringLiteral("rdgTel"));
  rdgTel_->setModel(model_);
  rdgTel_->setItemDelegate(new CallCellDelegate(model_, rdgTel_));
  rdgTel_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rdgTel_->setSelectionMode(QAbstractItemView::SingleSelection);
  rdgTel_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rdgTel_->setShowGrid(true);
  rdgTel_->setVerticalHeader(new IndicatorHeader(rdgTel_));
  rdgTel_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  rdgTel_->verticalHeader()->setDefaultSectionSize(18);
  rdgTel_->verticalHeader()->setFixedWidth(12);  // the indicator column
  rdgTel_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  rdgTel_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  rdgTel_->installEventFilter(this);
  connect(rdgTel_, &QTableView::doubleClicked, this, [this] { rdgTelDblClick(); });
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

void RecentCallList::ConfigureColumns() {
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    model_->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(kColumns[i].title));
    if (kColumns[i].width > 0) rdgTel_->setColumnWidth(i, kColumns[i].width);
  }
}

void RecentCallList::RefreshRecentList(int limit) {
  limit_ = limit;
  if (!ConnectDatabase()) return;
  try {
    if (fqrTel_->Active()) fqrTel_->Close();
    fqrTel_->SetSelectSQL(std::vector<std::string>{
        "SELECT first " + std::to_string(limit) + " * FROM " + CallTableStatements().table + " ",
        "ORDER BY oid desc "});
    fqrTel_->Open();
    // The list is short: show all of it at once rather than as the view scrolls.
    while (model_->canFetchMore()) model_->fetchMore();
  } catch (const db::DbError&) {
    // Unreachable or broken database: the list stays empty, without a message.
  }
  ConfigureColumns();
}

void RecentCallList::fqrTelBeforeEdit(db::DataSet& ds) { savedEndTime_ = ds.FieldByName("ETIME").AsString(); }

void RecentCallList::fqrTelBeforePost(db::DataSet& ds) {
  // Nothing posted through this list changes a call's end time; a new take's row keeps its own.
  if (ds.State() == db::DataSetState::Edit) ds.FieldByName("ETIME").SetAsString(savedEndTime_);
}

void RecentCallList::nnPlayClick() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  PlayListedRecording(playback, fqrTel_->FieldByName("RECFILE").AsQString());
}

void RecentCallList::rdgTelDblClick() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  emit editRequested(fqrTel_->FieldByName("OID").AsQString());
}

void RecentCallList::DeleteCurrentRow() {
  if (!fqrTel_->Active() || fqrTel_->IsEmpty()) return;
  if (message_box::Ask(this, QStringLiteral("확인"), QStringLiteral("레코드를 삭제하시겠습니까?"),
                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  try {
    fqrTel_->Delete();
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
