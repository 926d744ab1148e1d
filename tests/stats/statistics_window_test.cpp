// The statistics window offscreen, driven and read the way a screen reader does: controls found by
// their accessible names, figures read from the tables beside the charts.

#include "stats/statistics_window.h"
#include "stats_fixture.h"
#include "support/accessibility_walk.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStandardItemModel>
#include <QAbstractBarSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <set>
#include <type_traits>

namespace {

class StatisticsWindowTest : public StatsFixture {
 protected:
  void SetUp() override {
    StatsFixture::SetUp();
    AddWeek();
    window_ = new TfrmStatistics(dm_);
    window_->Now = [] { return QDateTime(QDate(2024, 4, 3), QTime(12, 0, 0)); };  // a Wednesday
    window_->ChooseSaveFileName = [this](QWidget*, const QString& proposed) {
      proposed_ = proposed;
      return save_to_;
    };
    window_->ExportToExcel = [this](const ExportTable& table, const QString& title) {
      exported_ = table;
      export_title_ = title;
    };
    QObject::connect(window_, &TfrmStatistics::statisticsFinished, [this] { ++runs_; });
  }
  void TearDown() override { delete window_.data(); }

  // Shows the window (the first show sums this month) and waits for the charts.
  void ShowAndWait() {
    window_->show();
    ASSERT_TRUE(WaitForCharts());
  }
  bool WaitForCharts() { return WaitUntil([&] { return !window_->Running(); }, 20000); }

  QAccessibleInterface* Find(const char* name, QAccessible::Role role = QAccessible::NoRole) {
    QAccessibleInterface* iface = a11y::FindByName(window_, QString::fromUtf8(name), role);
    EXPECT_NE(iface, nullptr) << name;
    return iface;
  }
  // A button's accessible press clicks it a moment later, as a click shown to the eye does.
  void Press(const char* name) { EXPECT_TRUE(a11y::Press(Find(name, QAccessible::PushButton))) << name; }
  void PressAndWait(const char* name) {
    const int before = runs_;
    Press(name);
    ASSERT_TRUE(WaitUntil([&] { return runs_ > before; }, 20000));
  }
  // Clicked at once, for what must happen before anything else runs.
  void ClickNow(const char* name) {
    QAccessibleInterface* iface = Find(name, QAccessible::PushButton);
    ASSERT_NE(iface, nullptr);
    qobject_cast<QAbstractButton*>(iface->object())->click();
  }
  // A field found by its name (its label says the same, so the role tells them apart).
  template <typename T>
  T* Widget(const char* name) {
    QAccessible::Role role = QAccessible::EditableText;
    if (std::is_same_v<T, QComboBox>) role = QAccessible::ComboBox;
    if (std::is_same_v<T, QDateTimeEdit>) role = QAccessible::SpinBox;
    QAccessibleInterface* iface = Find(name, role);
    return iface ? qobject_cast<T*>(iface->object()) : nullptr;
  }

  // The table beside the chart of a tab (brought to the front), as rows of cell texts.
  std::vector<QStringList> Table(const char* tab) {
    std::vector<QStringList> rows;
    EXPECT_TRUE(a11y::Press(Find(tab, QAccessible::PageTab))) << tab;
    QApplication::processEvents();
    QAccessibleInterface* table = Find((QString::fromUtf8(tab) + U(" 표")).toUtf8().constData(), QAccessible::Table);
    // A screen reader hears of new rows through the accessibility bridge; offscreen there is none
    // to tell the table's cached cells, so the table is read afresh.
    if (table) {
      QObject* view = table->object();
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(table));
      table = QAccessible::queryAccessibleInterface(view);
    }
    if (!table || !table->tableInterface()) return rows;
    for (int r = 0; r < table->tableInterface()->rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < table->tableInterface()->columnCount(); ++c) row << a11y::CellText(table, r, c);
      rows.push_back(row);
    }
    return rows;
  }
  // The "합계" column of the calls table.
  std::vector<int> DailyTotals() {
    std::vector<int> totals;
    for (const QStringList& row : Table("기간별 통화")) totals.push_back(row.last().toInt());
    return totals;
  }

  QPointer<TfrmStatistics> window_;
  int runs_ = 0;
  QString save_to_, proposed_;
  ExportTable exported_;
  QString export_title_;
};

TEST_F(StatisticsWindowTest, ThePeriodChosenByTheUserSetsTheDaysSummed) {
  ShowAndWait();
  EXPECT_EQ(window_->windowTitle(), U("통계"));
  // This month: April's 30 days, the calls on the 1st to the 4th.
  std::vector<int> april(30, 0);
  april[0] = 2, april[1] = 2, april[2] = 1, april[3] = 1;
  EXPECT_EQ(DailyTotals(), april);
  EXPECT_EQ(Table("기간별 통화").front().first(), "2024-04-01");

  // The period list by keyboard, as a screen reader user moves in it: up to this week.
  auto* period = Widget<QComboBox>("기간");
  ASSERT_NE(period, nullptr);
  period->setFocus();
  QTest::keyClick(period, Qt::Key_Up);
  ASSERT_TRUE(WaitForCharts());
  EXPECT_EQ(period->currentText(), U("이번 주"));
  EXPECT_EQ(DailyTotals(), (std::vector<int>{2, 2, 1, 1, 0, 0, 0}));  // Monday to Sunday
  QTest::keyClick(period, Qt::Key_Up);
  ASSERT_TRUE(WaitForCharts());
  EXPECT_EQ(DailyTotals(), std::vector<int>{1});  // today
  EXPECT_EQ(Widget<QDateTimeEdit>("집계 시작 일시")->dateTime(), QDateTime(QDate(2024, 4, 3), QTime(0, 0)));

  // The mouse over a bar tells its figures.
  auto* calls_view = window_->findChild<QChartView*>("chCalls");
  ASSERT_NE(calls_view, nullptr);
  QChart* chart_shown = calls_view->chart();
  auto* series = qobject_cast<QAbstractBarSeries*>(chart_shown->series().value(0));
  ASSERT_NE(series, nullptr);
  const QPointF bar = chart_shown->mapToPosition(QPointF(0, 0.5), series);  // today's incoming call
  QTest::mouseMove(calls_view->viewport(), calls_view->mapFromScene(bar));
  ASSERT_TRUE(WaitUntil([&] { return !window_->findChild<QLabel*>("labHover")->text().isEmpty(); }, 2000));
  EXPECT_EQ(window_->findChild<QLabel*>("labHover")->text(), U("2024-04-03 수신: 1통 (모두 1통)"));

  // Each chart is named, and tells what it shows.
  auto* chart = Find("기간별 통화 차트");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->text(QAccessible::Description), U("기간별 통화 수: 1개 기간, 모두 1통"));
}

TEST_F(StatisticsWindowTest, TheFiltersSelectTheCallsOfEveryChart) {
  ShowAndWait();
  Widget<QDateTimeEdit>("집계 시작 일시")->setDateTime(Week().from);
  Widget<QDateTimeEdit>("집계 끝 일시")->setDateTime(Week().to);
  EXPECT_EQ(Widget<QComboBox>("기간")->currentText(), U("기간 지정"));
  TypeText(Widget<QLineEdit>("이름/소속"), U("홍"));
  PressAndWait("집계");
  const auto top = Table("많이 통화한 고객");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0][1], U("홍길동"));
  EXPECT_EQ(top[0][3], "2");
  EXPECT_EQ(top[0][4], "22:05");  // 1205 s + 120 s
  EXPECT_EQ(Table("통화 시간").front()[2], "22:05");

  Widget<QLineEdit>("이름/소속")->clear();
  auto* state = Widget<QComboBox>("상태");
  state->setCurrentIndex(state->findText(U("부재중")));
  PressAndWait("집계");
  std::vector<int> week{0, 1, 2, 0, 1, 0, 0};
  EXPECT_EQ(DailyTotals(), week);
  const auto missed = Table("부재중 전화");
  ASSERT_EQ(missed.size(), 5u);
  EXPECT_EQ(missed[0], (QStringList{U("부재중 전화"), "4"}));
  EXPECT_EQ(missed[1], (QStringList{U("회신함"), "3"}));
  EXPECT_EQ(missed[2], (QStringList{U("회신 안 함"), "1"}));
  EXPECT_EQ(missed[4], (QStringList{U("회신까지 걸린 시간 (중앙값)"), "12:15:00"}));

  // The week-by-hour table: Monday 9 o'clock, Tuesday 11 and 12, Thursday 15.
  const auto grid = Table("요일·시간대");
  ASSERT_EQ(grid.size(), 7u);
  EXPECT_EQ(grid[0][0], U("월"));
  EXPECT_EQ(grid[0][1 + 9], "1");
  EXPECT_EQ(grid[1][1 + 11], "1");
  EXPECT_EQ(grid[1][1 + 12], "1");
  EXPECT_EQ(grid[3][1 + 15], "1");
  EXPECT_EQ(grid[6].last(), "0");

  // A period without calls: every chart drawn empty, every table with its zeros.
  Widget<QDateTimeEdit>("집계 시작 일시")->setDateTime(QDateTime(QDate(2024, 4, 5), QTime(0, 0)));
  state->setCurrentIndex(0);
  PressAndWait("집계");
  EXPECT_EQ(DailyTotals(), (std::vector<int>{0, 0}));
  EXPECT_TRUE(Table("많이 통화한 고객").empty());
  EXPECT_EQ(Table("부재중 전화")[4].last(), "-");
  EXPECT_EQ(Table("요일·시간대")[4].last(), "0");
  EXPECT_EQ(window_->findChild<QLabel*>("labProgress")->text(), U("집계를 마쳤습니다."));

  // The table of the tab shown goes to the export.
  EXPECT_TRUE(a11y::Press(Find("부재중 전화", QAccessible::PageTab)));
  Press("엑셀 저장");
  ASSERT_TRUE(WaitUntil([&] { return !exported_.rows.empty(); }));
  ASSERT_EQ(exported_.rows.size(), 5u);
  EXPECT_EQ(exported_.rows[0][1], db::Value(0));
  EXPECT_EQ(export_title_, "CALL STATISTICS MISSED");
}

TEST_F(StatisticsWindowTest, EachChartSavesAsAPngImage) {
  ShowAndWait();
  QTemporaryDir dir;
  std::set<QString> names;
  for (const char* tab : {"요일·시간대", "기간별 통화", "부재중 전화"}) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(a11y::Press(Find(tab, QAccessible::PageTab)));
    save_to_ = dir.filePath(QString::fromUtf8(tab) + ".png");
    Press("이미지로 저장");
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(save_to_); }));
    QImage image(save_to_);
    ASSERT_FALSE(image.isNull());
    auto* view = window_->findChild<QTabWidget*>("pcCharts")->currentWidget()->findChild<QChartView*>();
    EXPECT_EQ(image.size(), view->size() * view->devicePixelRatio());
    // Drawn, not blank: the skin's face, the plot and the bars or cells.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 5u);
    names.insert(proposed_);
  }
  EXPECT_EQ(names.size(), 3u);  // each chart proposes a name of its own
  EXPECT_TRUE(proposed_.endsWith("_20240401_20240430.png")) << proposed_.toStdString();

  // A file that cannot be written is reported, in Korean.
  save_to_ = dir.filePath("no/such/folder/chart.png");
  message_box::QueueAnswer(QMessageBox::Ok);
  Press("이미지로 저장");
  QStringList shown;
  ASSERT_TRUE(WaitUntil([&] {
    shown += message_box::TakeShown();
    return !shown.isEmpty();
  }));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(U("이미지를 저장하지 못했습니다."))) << shown[0].toStdString();
}

TEST_F(StatisticsWindowTest, ARunCanBeStoppedAndItsChartsStayEmpty) {
  ShowAndWait();
  ClickNow("집계");
  EXPECT_TRUE(window_->Running());
  EXPECT_FALSE(Find("중지", QAccessible::PushButton)->state().disabled);
  EXPECT_EQ(window_->findChild<QLabel*>("labProgress")->text(), U("집계 중..."));
  ClickNow("중지");
  EXPECT_FALSE(window_->Running());
  EXPECT_EQ(window_->findChild<QLabel*>("labProgress")->text(), U("집계를 중지했습니다."));
  QTest::qWait(500);  // whatever the stopped run read is dropped
  EXPECT_TRUE(Table("기간별 통화").empty());
  EXPECT_TRUE(Find("중지", QAccessible::PushButton)->state().disabled);
  PressAndWait("집계");
  EXPECT_EQ(DailyTotals().size(), 30u);
}

TEST_F(StatisticsWindowTest, EveryControlOfEveryTabHasAName) {
  ShowAndWait();
  auto* tabs = window_->findChild<QTabWidget*>("pcCharts");
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QApplication::processEvents();
    EXPECT_EQ(a11y::UnnamedControls(window_).join("\n").toStdString(), "") << i;
  }
}

}  // namespace
