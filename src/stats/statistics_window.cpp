/*
 * Builds a top-level window that turns a call-history filter into five chart pages, each a chart
 * above a table of the same figures. The period combo and date fields feed the filter.
 * RunStatistics checks the filter, builds the statements and hands three read steps to a
 * StatisticsRunner, whose Apply callbacks fill pages_ on the window thread through ShowChart.
 * Runner signals drive the progress bar and label, and the save buttons act on the current tab's
 * page. applying_period_ keeps programmatic date changes from switching the period to Chosen.
 */
#include "stats/statistics_window.h"

#include "config/cp949.h"
#include "db/data_module.h"
#include "stats/statistics_charts.h"
#include "stats/statistics_runner.h"
#include "stats/statistics_tables.h"
#include "uikit/message_box.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolTip>
#include <QCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Ties the label to its field for keyboard mnemonics and gives the field the label's text as its
// accessible name.
QLabel* Labelled(const char* name, const QString& text, QWidget* field, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(field);
  field->setAccessibleName(text);  // a list or field read by its value alone would say nothing
  return label;
}

// The table's figures as the grid shows them: numbers right-aligned, texts as they are.
void FillModel(QStandardItemModel& model, const ExportTable& table) {
  // clear also drops the headers, so the column count and headers are set anew each time.
  model.clear();
  model.setColumnCount(static_cast<int>(table.columns.size()));
  for (int c = 0; c < static_cast<int>(table.columns.size()); ++c)
    model.setHorizontalHeaderItem(c, new QStandardItem(cp949::ToQString(table.columns[c].caption)));
  for (const std::vector<db::Value>& row : table.rows) {
    QList<QStandardItem*> items;
    for (const db::Value& v : row) {
      auto* item = new QStandardItem;
      item->setEditable(false);
      // Numbers are shown with the locale's digit grouping, so 12345 reads "12,345" in a locale
      // that groups thousands with commas.
      if (v.kind() == db::Value::Kind::Integer || v.kind() == db::Value::Kind::Float) {
        item->setData(QLocale().toString(static_cast<qlonglong>(v.AsInteger())), Qt::DisplayRole);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      } else {
        item->setText(cp949::ToQString(v.AsString()));
      }
      items << item;
    }
    model.appendRow(items);
  }
}

// The three statements run side by side on as many cores as there are, up to three.
int StatisticsLanes() { return std::clamp(QThread::idealThreadCount(), 1, 3); }

}  // namespace

TfrmStatistics::TfrmStatistics(TDm& dm, QWidget* parent)
    : QWidget(parent, Qt::Window), dm_(dm), runner_(std::make_unique<StatisticsRunner>(dm.fdbTel, nullptr, StatisticsLanes())) {
  setObjectName(QStringLiteral("TfrmStatistics"));
  setWindowTitle(QStringLiteral("통계"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1080, 680);
  // Now and ExportToExcel are replaceable hooks; every preset range and every export goes through
  // them.
  Now = [] { return QDateTime::currentDateTime(); };
  ExportToExcel = [this](const ExportTable& table, const QString& title) { ExportTableToExcel(table, title, this); };

  connect(runner_.get(), &StatisticsRunner::progress, this, [this](int done, int total) {
    // The first progress replaces the busy range (0, 0) set by ShowRunning with the real count of
    // steps.
    pbProgress_->setRange(0, total);
    pbProgress_->setValue(done);
    labProgress_->setText(QStringLiteral("집계 중 (%1/%2)").arg(done).arg(total));
  });
  connect(runner_.get(), &StatisticsRunner::finished, this, [this](bool stopped, const QString& error) {
    ShowRunning(false);
    if (stopped) labProgress_->setText(QStringLiteral("집계를 중지했습니다."));
    else if (!error.isEmpty()) labProgress_->setText(error);
    else labProgress_->setText(QStringLiteral("집계를 마쳤습니다."));
    // The label turns red only for an error; a stop or a normal end clears the colour.
    labProgress_->setStyleSheet(error.isEmpty() ? QString() : QStringLiteral("color: red;"));
    emit statisticsFinished();
  });

  BuildWindow();

  filter_.FillStates(dm_, false);

  // The guard keeps the date fields' change signals from switching the combo to Chosen while the
  // preset range is written.
  applying_period_ = true;
  cbPeriod_->setCurrentIndex(static_cast<int>(StatisticsPeriod::ThisMonth));
  const HistorySearchFilter range = PeriodRange(StatisticsPeriod::ThisMonth, Now());
  filter_.start->setDateTime(range.from);
  filter_.end->setDateTime(range.to);
  applying_period_ = false;
}

TfrmStatistics::~TfrmStatistics() = default;

void TfrmStatistics::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);

  cbPeriod_ = new QComboBox(this);
  cbPeriod_->setObjectName(QStringLiteral("cbPeriod"));
  // The item order must match StatisticsPeriod, since indexes are cast to and from it.
  cbPeriod_->addItems({QStringLiteral("오늘"), QStringLiteral("이번 주"), QStringLiteral("이번 달"), QStringLiteral("기간 지정")});
  filter_ = HistoryFilterFields::Make(this);
  filter_.start->setAccessibleName(QStringLiteral("집계 시작 일시"));
  filter_.end->setAccessibleName(QStringLiteral("집계 끝 일시"));
  filter_.name->setMinimumWidth(110);
  filter_.tel->setMinimumWidth(110);
  bcmdSeek_ = new QPushButton(QStringLiteral("집계"), this);
  bcmdSeek_->setObjectName(QStringLiteral("bcmdSeek"));
  bcmdSeek_->setDefault(true);

  bar->addWidget(Labelled("labPeriod", QStringLiteral("기간"), cbPeriod_, this));
  bar->addWidget(cbPeriod_);
  bar->addWidget(filter_.start);
  auto* from = new QLabel(QStringLiteral("부터"), this);
  from->setObjectName(QStringLiteral("labFrom"));
  bar->addWidget(from);
  bar->addWidget(filter_.end);
  auto* to = new QLabel(QStringLiteral("까지"), this);
  to->setObjectName(QStringLiteral("labTo"));
  bar->addWidget(to);
  bar->addSpacing(8);
  bar->addWidget(Labelled("labName", QStringLiteral("이름/소속"), filter_.name, this));
  bar->addWidget(filter_.name, 1);
  bar->addWidget(Labelled("labTel", QStringLiteral("전화번호"), filter_.tel, this));
  bar->addWidget(filter_.tel, 1);
  bar->addWidget(Labelled("labInout", QStringLiteral("수신/발신"), filter_.inout, this));
  bar->addWidget(filter_.inout);
  bar->addWidget(Labelled("labState", QStringLiteral("상태"), filter_.state, this));
  bar->addWidget(filter_.state);
  bar->addWidget(bcmdSeek_);

  auto* progress = new QHBoxLayout;
  layout->addLayout(progress);
  pbProgress_ = new QProgressBar(this);
  pbProgress_->setObjectName(QStringLiteral("pbProgress"));
  pbProgress_->setAccessibleName(QStringLiteral("집계 진행"));
  pbProgress_->setRange(0, 1);
  pbProgress_->setValue(0);
  labProgress_ = new QLabel(this);
  labProgress_->setObjectName(QStringLiteral("labProgress"));
  bcmdStop_ = new QPushButton(QStringLiteral("중지"), this);
  bcmdStop_->setObjectName(QStringLiteral("bcmdStop"));
  bcmdStop_->setEnabled(false);
  progress->addWidget(pbProgress_, 1);
  progress->addWidget(labProgress_, 2);
  progress->addWidget(bcmdStop_);

  pcCharts_ = new QTabWidget(this);
  pcCharts_->setObjectName(QStringLiteral("pcCharts"));
  layout->addWidget(pcCharts_, 1);
  AddPage(QStringLiteral("Calls"), QStringLiteral("기간별 통화"));
  AddPage(QStringLiteral("WeekHour"), QStringLiteral("요일·시간대"));
  AddPage(QStringLiteral("TalkTime"), QStringLiteral("통화 시간"));
  AddPage(QStringLiteral("TopCallers"), QStringLiteral("많이 통화한 고객"));
  AddPage(QStringLiteral("Missed"), QStringLiteral("부재중 전화"));

  labHover_ = new QLabel(this);
  labHover_->setObjectName(QStringLiteral("labHover"));
  labHover_->setAccessibleName(QStringLiteral("가리킨 값"));
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  bcmdSaveImage_ = new QPushButton(QStringLiteral("이미지로 저장"), this);
  bcmdSaveImage_->setObjectName(QStringLiteral("bcmdSaveImage"));
  bcmdExcel_ = new QPushButton(QStringLiteral("엑셀 저장"), this);
  bcmdExcel_->setObjectName(QStringLiteral("bcmdExcel"));
  bcmdClose_ = new QPushButton(QStringLiteral("닫기"), this);
  bcmdClose_->setObjectName(QStringLiteral("bcmdClose"));
  buttons->addWidget(labHover_, 1);
  buttons->addWidget(bcmdSaveImage_);
  buttons->addWidget(bcmdExcel_);
  buttons->addWidget(bcmdClose_);

  connect(bcmdSeek_, &QPushButton::clicked, this, [this] { RunStatistics(); });
  connect(bcmdStop_, &QPushButton::clicked, this, [this] { StopStatistics(); });
  connect(bcmdSaveImage_, &QPushButton::clicked, this, [this] { SaveChartImage(); });
  connect(bcmdExcel_, &QPushButton::clicked, this, [this] { ExportCurrentTable(); });
  connect(bcmdClose_, &QPushButton::clicked, this, &QWidget::close);
  connect(filter_.name, &QLineEdit::returnPressed, this, [this] { RunStatistics(); });
  connect(filter_.tel, &QLineEdit::returnPressed, this, [this] { RunStatistics(); });
  // activated fires only on a user choice, so setCurrentIndex calls made in code start no run
  // through this connection.
  connect(cbPeriod_, &QComboBox::activated, this,
          [this](int index) { SetPeriod(static_cast<StatisticsPeriod>(index)); });
  // Dates changed by hand make the period a chosen one.
  for (QDateTimeEdit* edit : {filter_.start, filter_.end})
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
      // Setting the combo here does not fire activated, so no run starts; the new dates wait for
      // 집계 or Enter.
      if (!applying_period_) cbPeriod_->setCurrentIndex(static_cast<int>(StatisticsPeriod::Chosen));
    });
}

TfrmStatistics::Page& TfrmStatistics::AddPage(const QString& key, const QString& title) {
  Page page;
  page.key = key;
  page.title = title;
  // The view and the table are children of the splitter, which the tab widget takes over; only the
  // model is owned by the window directly.
  auto* splitter = new QSplitter(Qt::Vertical, pcCharts_);
  splitter->setObjectName(QStringLiteral("pn") + key);
  page.view = new QChartView(splitter);
  page.view->setObjectName(QStringLiteral("ch") + key);
  page.view->setAccessibleName(title + QStringLiteral(" 차트"));
  page.view->setRenderHint(QPainter::Antialiasing);
  page.view->setMinimumHeight(260);
  // StrongFocus lets a keyboard user tab to the chart, whose accessible name and description
  // ShowChart keeps current.
  page.view->setFocusPolicy(Qt::StrongFocus);
  page.model = new QStandardItemModel(this);
  page.table = new QTableView(splitter);
  page.table->setObjectName(QStringLiteral("tb") + key);
  page.table->setAccessibleName(title + QStringLiteral(" 표"));
  page.table->setModel(page.model);
  page.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  page.table->setSelectionBehavior(QAbstractItemView::SelectRows);
  page.table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  page.table->verticalHeader()->setVisible(false);
  // The chart gets three fifths of any extra height and the table two fifths.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  pcCharts_->addTab(splitter, title);
  pages_.push_back(std::move(page));
  // RunStatistics addresses pages_ by index 0 to 4, so the AddPage calls must stay in this order.
  return pages_.back();
}

HistorySearchFilter TfrmStatistics::CurrentFilter() const { return filter_.Read(); }

void TfrmStatistics::SetFilter(const HistorySearchFilter& filter) {
  applying_period_ = true;
  // The given dates are taken as they are, so the combo shows Chosen rather than a preset.
  cbPeriod_->setCurrentIndex(static_cast<int>(StatisticsPeriod::Chosen));
  filter_.start->setDateTime(filter.from);
  filter_.end->setDateTime(filter.to);
  applying_period_ = false;
  filter_.name->setText(filter.name);
  filter_.tel->setText(filter.tel);
  // An inout text not in the list gives -1 from findText, and max turns that into the first item.
  filter_.inout->setCurrentIndex(std::max(0, filter_.inout->findText(filter.inout)));
  // An unknown state text is added to the list first, so the filter is kept as given.
  if (filter_.state->findText(filter.state) < 0) filter_.state->addItem(filter.state);
  filter_.state->setCurrentIndex(std::max(0, filter_.state->findText(filter.state)));
  RunStatistics();
}

void TfrmStatistics::SetPeriod(StatisticsPeriod period) {
  applying_period_ = true;
  cbPeriod_->setCurrentIndex(static_cast<int>(period));
  // Chosen keeps the dates already in the fields.
  if (period != StatisticsPeriod::Chosen) {
    const HistorySearchFilter range = PeriodRange(period, Now());
    filter_.start->setDateTime(range.from);
    filter_.end->setDateTime(range.to);
  }
  applying_period_ = false;
  RunStatistics();
}

bool TfrmStatistics::Running() const { return runner_->Running(); }

void TfrmStatistics::ShowRunning(bool running) {
  bcmdStop_->setEnabled(running);
  if (running) {
    pbProgress_->setRange(0, 0);  // busy until the first chart is in
    labProgress_->setStyleSheet(QString());
    labProgress_->setText(QStringLiteral("집계 중..."));
  } else if (pbProgress_->maximum() == 0) {
    pbProgress_->setRange(0, 1);
    pbProgress_->setValue(0);
  }
}

void TfrmStatistics::RunStatistics() {
  const HistorySearchFilter filter = CurrentFilter();
  // Equal start and end are allowed; only a start after the end is refused.
  if (filter.from > filter.to) {
    message_box::Warn(this, QStringLiteral("확인"), QStringLiteral("시작 일시가 끝 일시보다 늦습니다."));
    return;
  }
  QString error;
  // On failure no statements come back, and error holds the message to show.
  const auto statements = BuildStatisticsStatements(filter, &error);
  if (!statements) {
    message_box::Warn(this, QStringLiteral("확인"), error);
    return;
  }
  // shown_ is the filter behind the charts on screen, used later for image file names even after
  // the fields change.
  shown_ = filter;
  ran_ = true;
  ClearCharts(QStringLiteral("집계 중..."));
  const QDate from = filter.from.date(), to = filter.to.date();
  std::vector<StatisticsRunner::Step> steps;
  // One read of calls per day and hour fills three pages: periods folded by the grouping the span
  // needs, the weekday-by-hour grid, and talk time per period.
  steps.push_back([this, s = statements->per_day_hour, from, to](db::Database& db) -> StatisticsRunner::Apply {
    const auto hours = ReadCallsPerDayAndHour(db, s);
    auto periods = FoldPeriods(PerDay(hours), from, to, GroupingFor(from, to));
    const WeekHourGrid grid = WeekHourGridOf(hours);
    // The Apply runs on the window thread while the read stays on a lane thread; the runner never
    // delivers results of a run it has given up.
    return [this, periods, grid] {
      std::int64_t calls = 0, talk = 0;
      for (const PeriodTotals& p : periods) {
        calls += p.TotalCalls();
        talk += p.talk_seconds;
      }
      const HoverText hover = [this](const QString& text) { ShowHover(text); };
      // The summary becomes part of the view's accessible description, such as "3개 기간, 모두 42통" for
      // three periods with 42 calls.
      ShowChart(pages_[0], MakeCallsPerPeriodChart(periods, font(), hover), CallsPerPeriodTable(periods),
                QStringLiteral("%1개 기간, 모두 %2통").arg(periods.size()).arg(calls));
      ShowChart(pages_[1], MakeWeekHourChart(grid, font(), hover), WeekHourTable(grid),
                QStringLiteral("요일 7행, 시간 24열, 모두 %1통").arg(calls));
      ShowChart(pages_[2], MakeTalkTimeChart(periods, font(), hover), TalkTimeTable(periods),
                QStringLiteral("모두 %1").arg(FormatSeconds(static_cast<double>(talk))));
    };
  });
  steps.push_back([this, s = statements->top_callers](db::Database& db) -> StatisticsRunner::Apply {
    auto callers = ReadTopCallers(db, s);
    return [this, callers] {
      ShowChart(pages_[3], MakeTopCallersChart(callers, font(), [this](const QString& t) { ShowHover(t); }),
                TopCallersTable(callers), QStringLiteral("고객 %1명").arg(callers.size()));
    };
  });
  steps.push_back([this, s = statements->missed](db::Database& db) -> StatisticsRunner::Apply {
    const MissedSummary summary = ReadMissedSummary(db, s);
    return [this, summary] {
      ShowChart(pages_[4], MakeMissedCallsChart(summary, font(), [this](const QString& t) { ShowHover(t); }),
                MissedCallsTable(summary), QStringLiteral("회신 안 함 %1통").arg(summary.missed - summary.returned));
    };
  });
  // With these three steps and up to three lanes, step i goes to lane i % lanes, so each statement
  // can run on a lane of its own.
  ShowRunning(true);
  runner_->Start(std::move(steps));
}

void TfrmStatistics::StopStatistics() { runner_->Stop(); }

void TfrmStatistics::ClearCharts(const QString& text) {
  for (Page& page : pages_) {
    QChart* old = page.view->chart();
    // The empty chart carries the text as its title, so each page shows the state until its result
    // arrives.
    auto* empty = new QChart;
    empty->setTitle(text);
    empty->setTitleFont(font());
    page.view->setChart(empty);
    // setChart releases the previous chart without deleting it, so it is deleted here once the
    // view has let go.
    delete old;
    // Exporting a cleared page writes an empty table.
    page.data = ExportTable{};
    page.model->clear();
  }
}

void TfrmStatistics::ShowChart(Page& page, QChart* chart, ExportTable table, const QString& summary) {
  QChart* old = page.view->chart();
  page.view->setChart(chart);
  delete old;
  page.view->setAccessibleDescription(chart->title() + QStringLiteral(": ") + summary);
  page.data = std::move(table);
  // The model is filled from page.data, the same table the Excel export writes.
  FillModel(*page.model, page.data);
}

void TfrmStatistics::ShowHover(const QString& text) {
  labHover_->setText(text);
  // The empty text sent when the mouse leaves hides the tooltip too.
  if (text.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(QCursor::pos(), text, this);
}

void TfrmStatistics::SaveChartImage() {
  const int index = pcCharts_->currentIndex();
  // currentIndex is -1 when there is no tab.
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  const Page& page = pages_[index];
  // Spaces and the middle dot become underscores, so the page 요일·시간대 proposes
  // "통계_요일_시간대_<from>_<to>.png" with the dates as yyyyMMdd.
  const QString proposed = QStringLiteral("통계_%1_%2_%3.png")
                               .arg(page.title, shown_.from.toString(QStringLiteral("yyyyMMdd")),
                                    shown_.to.toString(QStringLiteral("yyyyMMdd")))
                               .replace(QLatin1Char(' '), QLatin1Char('_'))
                               .replace(QStringLiteral("·"), QStringLiteral("_"));
  QString target;
  // A ChooseSaveFileName hook, when set, replaces the dialog; either way an empty answer means
  // cancelled.
  if (ChooseSaveFileName) {
    target = ChooseSaveFileName(this, proposed);
  } else {
    QFileDialog dialog(this, QStringLiteral("이미지로 저장"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(proposed);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) target = dialog.selectedFiles().first();
  }
  if (target.isEmpty()) return;
  // grab renders the chart view as it is on screen, at its current size.
  const QPixmap image = page.view->grab();
  if (!image.save(target, "PNG"))
    message_box::Warn(this, QStringLiteral("확인"), QStringLiteral("이미지를 저장하지 못했습니다.\n%1").arg(target));
}

void TfrmStatistics::ExportCurrentTable() {
  const int index = pcCharts_->currentIndex();
  if (index < 0 || index >= static_cast<int>(pages_.size()) || !ExportToExcel) return;
  // While a run goes on, pages cleared by ClearCharts still hold empty tables, so the export waits
  // for the end.
  if (Running()) {
    message_box::Inform(this, QStringLiteral("확인"), QStringLiteral("집계가 끝난 뒤에 저장할 수 있습니다."));
    return;
  }
  const Page& page = pages_[index];
  // The title is the page key in capitals, e.g. "CALL STATISTICS TOPCALLERS".
  ExportToExcel(page.data, QStringLiteral("CALL STATISTICS ") + page.key.toUpper());
}

void TfrmStatistics::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The period's dates are worked out now, not when the window was made.
  if (!ran_) SetPeriod(static_cast<StatisticsPeriod>(cbPeriod_->currentIndex()));
}

void TfrmStatistics::closeEvent(QCloseEvent* event) {
  // Stop emits finished at once when a run is going, so statisticsFinished also fires during
  // close.
  runner_->Stop();
  QWidget::closeEvent(event);
}
