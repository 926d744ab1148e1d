#include "app/main_window.h"

#include "app/backup_failure_mark.h"
#include "app/caller_card.h"
#include "app/desktop_notification.h"
#include "app/missed_call_panel.h"
#include "app/database_backup_run.h"
#include "app/logo_window.h"
#include "app/window_geometry.h"
#include "calllog/tel_history_edit_window.h"
#include "calllog/tel_history_window.h"
#include "callrows/attach_to_keeper.h"
#include "callrows/db_call_rows.h"
#include "customers/member_list_window.h"
#include "stats/statistics_window.h"
#include "export/data_to_excel_dialog.h"
#include "settingsui/tel_device_window.h"
#include "config/app_path.h"
#include "config/app_error.h"
#include "config/autostart_entry.h"
#include "config/office_profile.h"
#include "config/cp949.h"
#include "config/database_location.h"
#include "db/connection_keeper.h"
#include "config/date_time.h"
#include "config/phone_number.h"
#include "db/background_reader.h"
#include "db/caller_history.h"
#include "db/data_module.h"
#include "db/missed_calls.h"
#include "db/table_statements.h"
#include "skin/led_display.h"
#include "skin/level_scale.h"
#include "skin/recording_indicator.h"
#include "skin/skin_button.h"
#include "skin/skin_paint.h"
#include "skin/skin_panel.h"
#include "skin/skin_slider.h"
#include "skin/band_display.h"
#include "uikit/message_box.h"
#include "update/internet_state.h"
#include "update/startup_update.h"
#include "recorder/portaudio_devices.h"
#include "recorder/portaudio_library.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kWindowWidth = 412;

class MessageBoxUpdateQuestion : public UpdateQuestion {
 public:
  explicit MessageBoxUpdateQuestion(QWidget* owner) : owner_(owner) {}
  bool AskOkCancel(const QString& caption, const QString& text) override {
    return message_box::Ask(owner_, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
  }
  void Inform(const QString& caption, const QString& text) override { message_box::Inform(owner_, caption, text); }

 private:
  QWidget* owner_;
};

QIcon ProgramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x2B, 0x3A, 0x67));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  skin::DrawGlyph(p, QRectF(6, 6, 20, 20), skin::Glyph::Record, Qt::white);
  return QIcon(pixmap);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  const QColor& color = Qt::white) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAttribute(Qt::WA_TranslucentBackground);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  return label;
}

SkinButton* MakeButton(QWidget* parent, const char* name, skin::Glyph glyph, const QString& hint, const QRect& geometry) {
  auto* button = new SkinButton(glyph, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setGeometry(geometry);
  return button;
}

}  // namespace

void KeepAutostartEntry(bool enabled) {
  QString error;
  const QStringList command = autostart::ProgramCommand(QCoreApplication::applicationFilePath(),
                                                        qEnvironmentVariable("VESPERMALLOW_HOME"));
  if (!autostart::Sync(enabled, command, &error)) ReportAppError(error);
}

TfrmVespermallow::TfrmVespermallow(TDm& dm, std::unique_ptr<Recorder> recorder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), dm_(dm) {
  setObjectName(QStringLiteral("TfrmVespermallow"));
  setWindowTitle(QStringLiteral("Vespermallow"));
  setWindowIcon(ProgramIcon());
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(12);
  setFont(f);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(pal);

  recorder_ = recorder ? std::move(recorder) : std::make_unique<Recorder>(&dm_.app_settings);
  recorder_->setParent(nullptr);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  outer->addWidget(Panel1);
  auto* column = new QVBoxLayout(Panel1);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  mmpMain = new QWidget(Panel1);
  mmpMain->setObjectName(QStringLiteral("mmpMain"));
  mmpMain->setFixedSize(window_geometry::kRecorderWidth, 189);
  mmpCenter = new SkinPanel(mmpMain);
  mmpCenter->setObjectName(QStringLiteral("mmpCenter"));
  mmpCenter->setGeometry(1, 3, 408, 183);
  mmpMain->installEventFilter(this);
  mmpCenter->installEventFilter(this);
  column->addWidget(mmpMain);
  BuildRecorderArea();

  pnValues = new QWidget(Panel1);
  pnValues->setObjectName(QStringLiteral("pnValues"));
  pnValues->setFixedHeight(102);
  labRecording_count = new QLabel(pnValues);
  labRecording_count->setObjectName(QStringLiteral("labRecording_count"));
  pnValues->hide();
  column->addWidget(pnValues);

  Panel2 = new QWidget(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* panel2_layout = new QVBoxLayout(Panel2);
  panel2_layout->setContentsMargins(4, 4, 4, 4);
  // What the recorder is doing and what stands in its way, always shown: one line, no box.
  labRecorderState = new QLabel(Panel2);
  labRecorderState->setObjectName(QStringLiteral("labRecorderState"));
  labRecorderState->setWordWrap(true);
  panel2_layout->addWidget(labRecorderState);
  labNotice = new QLabel(Panel2);
  labNotice->setObjectName(QStringLiteral("labNotice"));
  labNotice->setWordWrap(true);
  labNotice->setStyleSheet(QStringLiteral("color: red;"));
  labNotice->hide();
  panel2_layout->addWidget(labNotice);
  // The state of the input device (lost, back, a stand-in for a missing one): one line, no box.
  labDeviceNotice = new QLabel(Panel2);
  labDeviceNotice->setObjectName(QStringLiteral("labDeviceNotice"));
  labDeviceNotice->setWordWrap(true);
  labDeviceNotice->hide();
  panel2_layout->addWidget(labDeviceNotice);
  missed_ = new MissedCallPanel(Panel2);
  panel2_layout->addWidget(missed_);
  list_ = new RecentCallList(dm_, Panel2);
  card_ = new CallerCard(Panel2);
  card_->setFixedWidth(200);
  card_->hide();
  auto* list_row = new QHBoxLayout;
  list_row->setSpacing(4);
  list_row->addWidget(list_, 1);
  list_row->addWidget(card_);
  panel2_layout->addLayout(list_row, 1);
  column->addWidget(Panel2, 1);

  BuildStatusBar();
  column->addWidget(pnState);

  // Take rows are written on a thread of their own (the window never waits for the database);
  // the recent list reloads when they have been written. A row that cannot be written waits in
  // the journal until the database is back.
  rows_ = std::make_unique<QueuedCallRows>(dm_.fdbTel, ApplicationFolder() + QStringLiteral("Journal"));
  AttachToKeeper(*rows_, dm_.keeper(), dm_.fdbTel);
  list_reload_ = new QTimer(this);
  list_reload_->setSingleShot(true);
  list_reload_->setInterval(50);
  connect(list_reload_, &QTimer::timeout, this, [this] {
    // Not under a change being made through the list (an editor works on its dataset).
    if (list_->fqrTel().Editing()) {
      list_reload_->start(500);
      return;
    }
    list_reload_->setInterval(50);
    ReloadRecentList();
  });
  connect(rows_.get(), &QueuedCallRows::rowsWritten, list_reload_, qOverload<>(&QTimer::start));
  call_events_ = std::make_unique<CallTableEvents>();
  connect(call_events_.get(), &CallTableEvents::changed, list_reload_, [this] {
    if (first_show_done_) list_reload_->start();
  });
  // The caller's card and the missed calls are read off this thread: the window never waits for a
  // large call table or a slow server.
  card_reader_ = new BackgroundReader(this);
  reader_ = new BackgroundReader(this);
  notification_ = new DesktopNotification(this);
  connect(notification_, &DesktopNotification::activated, this, [this] { RestoreFromTray(); });
  card_linger_ = new QTimer(this);
  card_linger_->setSingleShot(true);
  connect(card_linger_, &QTimer::timeout, this, [this] {
    if (recorder_->Recording()) return;  // the call goes on; the take's end starts the wait again
    card_->hide();
  });
  connect(card_, &CallerCard::closeRequested, this, [this] {
    card_linger_->stop();
    card_->hide();
  });
  connect(card_, &CallerCard::newCustomerRequested, this, [this](const QString& number) {
    if (OpenNewCustomer) OpenNewCustomer(this, number);
  });
  connect(missed_, &MissedCallPanel::markRequested, this, &TfrmVespermallow::MarkMissedCallsReturned);
  connect(rows_.get(), &QueuedCallRows::rowsWritten, this, &TfrmVespermallow::ReloadMissedCalls);
  connect(&dm_.keeper(), &ConnectionKeeper::restored, this, &TfrmVespermallow::ReloadMissedCalls);
  // Other lines' and desks' calls come as the call table's events; a burst of them (a take's row
  // written, its number, its end) is read once.
  missed_follow_ = new QTimer(this);
  missed_follow_->setSingleShot(true);
  missed_follow_->setInterval(2000);
  connect(missed_follow_, &QTimer::timeout, this, &TfrmVespermallow::ReloadMissedCalls);
  connect(call_events_.get(), &CallTableEvents::changed, missed_follow_, [this] {
    if (first_show_done_ && !missed_follow_->isActive()) missed_follow_->start();
  });
  missed_poll_ = new QTimer(this);
  missed_poll_->setInterval(30000);
  connect(missed_poll_, &QTimer::timeout, this, &TfrmVespermallow::PollMissedCalls);
  connect(rows_.get(), &QueuedCallRows::notice, this, &TfrmVespermallow::ShowNotice);
  connect(&dm_.keeper(), &ConnectionKeeper::restored, this,
          [this] { list_->RefreshRecentList(dm_.app_settings.main_history_select_limit); });
  // The data module opened another database (its location was changed): the list shows it.
  connect(rows_.get(), &QueuedCallRows::databaseChanged, this, [this] {
    if (!first_show_done_) return;
    ReloadRecentList();
    call_events_->Start(dm_.fdbTel.Settings());
  });
  recorder_->SetCallRows(rows_.get());
  state_feed_ = std::make_unique<RecorderStateFeed>(*recorder_, dm_.app_settings);
  connect(state_feed_.get(), &RecorderStateFeed::changed, this, &TfrmVespermallow::ShowRecorderState);
  connect(&dm_.keeper(), &ConnectionKeeper::lost, state_feed_.get(), [this] { state_feed_->DatabaseAway(true); });
  connect(&dm_.keeper(), &ConnectionKeeper::restored, state_feed_.get(), [this] { state_feed_->DatabaseAway(false); });
  // The rows' own connection finds the database away first while the list is not read: rows are
  // kept, or the kept ones written.
  connect(rows_.get(), &QueuedCallRows::notice, state_feed_.get(),
          [this](const QString& text) { state_feed_->DatabaseAway(text == DbCallRows::KeptText()); });
  // The end-of-program backup of the last run, if it failed.
  if (const auto failed = LastBackupFailure()) state_feed_->BackupFinished(false, failed->error, failed->at);
  ShowRecorderState(state_feed_->State());
  list_->playback = Playback();
  connect(list_, &RecentCallList::editRequested, this, [this](const QString& oid) {
    if (OpenCallEditor) OpenCallEditor(this, oid, &list_->fqrTel());
  });

  IsOnline = [] { return IsInternetConnected(); };
  // The other windows: one history browser and one customer list at a time, an editor per opening.
  OpenHistoryBrowser = [this](QWidget*) {
    if (!history_) {
      history_ = new TfrmTelHistory(dm_);
      history_->playback = Playback();
      history_->ExportGridToExcel = &::ExportGridToExcel;
      history_->TakeInProgressId = [this] { return take_record_id_; };
      history_->OpenStatistics = [this](const HistorySearchFilter& filter) {
        if (OpenStatistics) OpenStatistics(history_, &filter);
      };
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
  };
  OpenStatistics = [this](QWidget*, const HistorySearchFilter* start) {
    if (!stats_) {
      stats_ = new TfrmStatistics(dm_);
      stats_->setFont(font());
    }
    if (start) stats_->SetFilter(*start);
    stats_->show();
    stats_->raise();
    stats_->activateWindow();
  };
  OpenMemberList = [this](QWidget*) {
    if (!member_) member_ = new TfrmMember(dm_);
    member_->show();
    member_->raise();
    member_->activateWindow();
  };
  OpenNewCustomer = [this](QWidget* owner, const QString& number) {
    if (OpenMemberList) OpenMemberList(owner);
    if (member_) member_->AppendCustomerWithNumber(number);
  };
  RunSettingsDialog = [this](QWidget* owner, AppSettings& settings) {
    std::int32_t autostart = dm_.office_profile.is_autostart;
    if (!RunTelDeviceDialog(owner, *recorder_, settings, &autostart)) return false;
    SetAutostart(autostart);
    return true;
  };
  OpenCallEditor = [this](QWidget*, const QString& oid, db::DataSet* caller) {
    // Owned by this window: it works on the recent list's dataset and the recorder.
    auto* editor = new TfrmTelHistoryEdit(dm_, this);
    editor->CallOid = oid;
    editor->CallerDataSet = caller;
    // The caller's current row is the one asked for (a double click, or a take's new row).
    if (caller && caller->Active() && !caller->IsEmpty() && caller->FieldByName("OID").AsQString() == oid)
      if (const db::Field* key = caller->FindField(kRowKeyField)) editor->CallKey = key->AsString();
    editor->playback = Playback();
    editor->show();
  };
  BindRecorder();
  resize(kWindowWidth, window_geometry::kFullHeight);
}

TfrmVespermallow::~TfrmVespermallow() {
  // The other windows work on the data module's connection: they go first.
  for (auto* editor : findChildren<TfrmTelHistoryEdit*>(Qt::FindDirectChildrenOnly)) delete editor;
  delete history_.data();
  delete stats_.data();
  delete member_.data();
  // Ended without the close steps (message 1234, an accepted update): a take in progress still
  // gets its row completed while the database is there.
  recorder_->Shutdown();
  FormDestroy();
  state_feed_.reset();
  recorder_.reset();
}

PlaybackHooks TfrmVespermallow::Playback() {
  PlaybackHooks hooks;
  hooks.IsOwnPlayerRunning = [this] {
    return recorder_->Output() && (recorder_->Output()->Started() || recorder_->Output()->Paused());
  };
  hooks.StopPlayback = [this] { recorder_->StopPlayback(); };
  hooks.RecordingFolder = [this] { return dm_.app_settings.RECORD_WAVEIN_RECORD_PATH.text(); };
  return hooks;
}

void TfrmVespermallow::BuildRecorderArea() {
  QWidget* c = mmpCenter;
  mmbLogo = MakeButton(c, "mmbLogo", skin::Glyph::Info, QStringLiteral("프로그램 기본 정보"), {5, 5, 32, 28});
  labAppname = MakeLabel(c, "labAppname", QStringLiteral("VESPERMALLOW"), {44, 12, 144, 18});
  QFont app_font(QStringLiteral("Tahoma"));
  app_font.setPixelSize(11);
  app_font.setBold(true);
  labAppname->setFont(app_font);
  labFilename = MakeLabel(c, "labFilename", QString(), {16, 36, 200, 16}, QColor(0xC0, 0xC0, 0xC0));
  mmbStats = MakeButton(c, "mmbStats", skin::Glyph::Chart, QStringLiteral("통계"), {192, 9, 26, 24});
  mmbTels = MakeButton(c, "mmbTels", skin::Glyph::List, QStringLiteral("통화 리스트"), {220, 9, 26, 24});
  mmbMember = MakeButton(c, "mmbMember", skin::Glyph::People, QStringLiteral("고객리스트"), {248, 9, 26, 24});
  mmbConfig = MakeButton(c, "mmbConfig", skin::Glyph::Settings, QStringLiteral("환경설정"), {276, 9, 26, 24});
  mmbHome = MakeButton(c, "mmbHome", skin::Glyph::Home, QStringLiteral("홈페이지"), {304, 9, 26, 24});
  mmbMinimize = MakeButton(c, "mmbMinimize", skin::Glyph::Minimize, QStringLiteral("최소화"), {340, 9, 26, 24});
  mmbExit = MakeButton(c, "mmbExit", skin::Glyph::Close, QStringLiteral("종료"), {377, 9, 26, 24});

  mmlSensitivy = new LevelScale(Qt::Vertical, c);
  mmlSensitivy->setObjectName(QStringLiteral("mmlSensitivy"));
  mmlSensitivy->setGeometry(15, 58, 20, 80);
  mmSpectrum = new BandDisplay(c);
  mmSpectrum->setObjectName(QStringLiteral("mmSpectrum"));
  mmSpectrum->setGeometry(35, 59, 245, 78);

  mmRecording2 = new RecordingIndicator(c);
  mmRecording2->setObjectName(QStringLiteral("mmRecording2"));
  mmRecording2->setGeometry(307, 72, 46, 16);
  mmRecording2->setEnabled(false);
  mmRecording2->setCursor(Qt::PointingHandCursor);
  mmRecording2->setAccessibleName(QStringLiteral("녹음 표시등"));

  const int led_x[4] = {311, 320, 335, 344};
  LedDisplay** leds[4] = {&mm2, &mm1, &ss2, &ss1};
  const char* led_names[4] = {"mm2", "mm1", "ss2", "ss1"};
  for (int i = 0; i < 4; ++i) {
    auto* led = new LedDisplay(c);
    led->setObjectName(QString::fromLatin1(led_names[i]));
    led->setDigitCount(1);
    led->setText(QStringLiteral("0"));
    led->setGeometry(led_x[i], 93, 9, 16);
    *leds[i] = led;
  }
  MakeLabel(c, "labColon", QStringLiteral(":"), {329, 93, 6, 16}, QColor(0x00, 0xFF, 0x00));

  labSound_value = MakeLabel(c, "labSound_value", QString(), {288, 113, 34, 14}, QColor(0xC0, 0xC0, 0xC0));
  labSound_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  MakeLabel(c, "labSlash", QStringLiteral("/"), {323, 113, 4, 14});
  labSound_base_value = MakeLabel(c, "labSound_base_value", QString(), {328, 113, 40, 14}, Qt::red);
  labSound_info = MakeLabel(c, "labSound_info", QString(), {16, 52, 10, 10});
  labSound_info->hide();
  labIng = MakeLabel(c, "labIng", QString(), {16, 52, 10, 10});
  labIng->hide();

  mmsMicvolume = new SkinSlider(Qt::Vertical, c);
  mmsMicvolume->setObjectName(QStringLiteral("mmsMicvolume"));
  mmsMicvolume->setGeometry(370, 76, 16, 68);
  mmsMicvolume->setRange(0, 32768);
  mmsMicvolume->setPageStep(20);
  mmsMicvolume->setValue(16384);
  mmsMicvolume->setAccessibleName(QStringLiteral("입력 볼륨"));
  mmsPosition = new SkinSlider(Qt::Horizontal, c);
  mmsPosition->setObjectName(QStringLiteral("mmsPosition"));
  mmsPosition->setGeometry(41, 143, 104, 14);
  mmsPosition->setAccessibleName(QStringLiteral("재생 위치"));
  mmsSpeekvolume = new SkinSlider(Qt::Horizontal, c);
  mmsSpeekvolume->setObjectName(QStringLiteral("mmsSpeekvolume"));
  mmsSpeekvolume->setGeometry(41, 163, 104, 14);
  mmsSpeekvolume->setRange(0, 32768);
  mmsSpeekvolume->setPageStep(50);
  mmsSpeekvolume->setValue(16384);
  mmsSpeekvolume->setAccessibleName(QStringLiteral("스피커 볼륨"));

  mmbRecord = MakeButton(c, "mmbRecord", skin::Glyph::Record, QStringLiteral("녹음"), {149, 144, 28, 24});
  mmbPause = MakeButton(c, "mmbPause", skin::Glyph::Pause, QStringLiteral("일시 정지"), {180, 144, 28, 24});
  mmbStop = MakeButton(c, "mmbStop", skin::Glyph::Stop, QStringLiteral("정지"), {210, 144, 26, 24});
  mmbPlay = MakeButton(c, "mmbPlay", skin::Glyph::Play, QStringLiteral("재생"), {238, 144, 28, 24});
  for (SkinButton* b : {mmbRecord, mmbPause, mmbStop, mmbPlay}) b->setCursor(Qt::PointingHandCursor);

  cbAuto = new QCheckBox(QStringLiteral("Auto"), c);
  cbAuto->setObjectName(QStringLiteral("cbAuto"));
  cbAuto->setGeometry(280, 152, 60, 18);
  QPalette auto_pal = cbAuto->palette();
  auto_pal.setColor(QPalette::WindowText, Qt::white);
  cbAuto->setPalette(auto_pal);
  rsbTelhistory = new QToolButton(c);
  rsbTelhistory->setObjectName(QStringLiteral("rsbTelhistory"));
  rsbTelhistory->setToolTip(QStringLiteral("녹취 기록 보기/숨김"));
  rsbTelhistory->setAccessibleName(rsbTelhistory->toolTip());
  rsbTelhistory->setAutoRaise(true);
  rsbTelhistory->setText(QStringLiteral("▼"));
  rsbTelhistory->setGeometry(376, 152, 24, 20);

  connect(mmbLogo, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbLogoClick);
  connect(mmbTels, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbTelsClick);
  connect(mmbMember, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbMemberClick);
  connect(mmbStats, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbStatsClick);
  connect(mmbConfig, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbConfigClick);
  connect(mmbHome, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbHomeClick);
  connect(mmbMinimize, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbMinimizeClick);
  connect(mmbExit, &QAbstractButton::clicked, this, &TfrmVespermallow::mmbExitClick);
  connect(rsbTelhistory, &QToolButton::clicked, this, &TfrmVespermallow::rsbTelhistoryClick);
}

void TfrmVespermallow::BuildStatusBar() {
  pnState = new QWidget(Panel1);
  pnState->setObjectName(QStringLiteral("pnState"));
  pnState->setFixedHeight(28);
  auto* layout = new QHBoxLayout(pnState);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  auto* bar = new QWidget(pnState);
  bar->setObjectName(QStringLiteral("sbState"));
  bar->setCursor(Qt::PointingHandCursor);
  bar->installEventFilter(this);
  auto* bar_layout = new QHBoxLayout(bar);
  bar_layout->setContentsMargins(0, 0, 0, 0);
  bar_layout->setSpacing(2);
  const int widths[3] = {150, 100, 50};
  for (int i = 0; i < 3; ++i) {
    sbPanels_[i] = new QLabel(bar);
    sbPanels_[i]->setObjectName(QStringLiteral("sbStatePanel%1").arg(i));
    sbPanels_[i]->setAlignment(Qt::AlignCenter);
    sbPanels_[i]->setFrameShape(QFrame::Panel);
    sbPanels_[i]->setFrameShadow(QFrame::Sunken);
    sbPanels_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (i < 2) {
      sbPanels_[i]->setFixedWidth(widths[i]);
      bar_layout->addWidget(sbPanels_[i]);
    } else {
      sbPanels_[i]->setMinimumWidth(widths[i]);
      bar_layout->addWidget(sbPanels_[i], 1);
    }
  }
  // The last number read on the line; shown from the first one on, wide enough for any of them.
  sbLineNumber_ = new QLabel(bar);
  sbLineNumber_->setObjectName(QStringLiteral("sbLineNumber"));
  sbLineNumber_->setAlignment(Qt::AlignCenter);
  sbLineNumber_->setFrameShape(QFrame::Panel);
  sbLineNumber_->setFrameShadow(QFrame::Sunken);
  sbLineNumber_->setAttribute(Qt::WA_TransparentForMouseEvents);
  sbLineNumber_->setMinimumWidth(sbLineNumber_->fontMetrics().horizontalAdvance(QStringLiteral("착신번호: 0000)0000-00000")) + 12);
  sbLineNumber_->hide();
  bar_layout->insertWidget(2, sbLineNumber_);
  layout->addWidget(bar);
}

void TfrmVespermallow::FitStatusPanels() {
  // The texts come from the settings files: each panel takes the width of its text (at least its
  // usual width when there is room), and the font gets a little smaller when the three would
  // not fit the window otherwise.
  constexpr int kPad = 10;  // frame and a little air
  const int usual[3] = {150, 100, 50};
  const int room = std::min(width(), kWindowWidth) - 2 - 4 - 2 * 2;  // window frame, bar margins, spacing
  QFont font = sbPanels_[0]->font();
  int widths[3] = {};
  for (int px = 12; px >= 9; --px) {
    font.setPixelSize(px);
    const QFontMetrics metrics(font);
    int total = 0;
    for (int i = 0; i < 3; ++i) {
      widths[i] = metrics.horizontalAdvance(sbPanels_[i]->text()) + kPad;
      total += widths[i];
    }
    if (total <= room) break;
  }
  // What is left goes to the panels that are narrower than usual, in order.
  int spare = room - (widths[0] + widths[1] + widths[2]);
  for (int i = 0; i < 2 && spare > 0; ++i) {
    const int grow = std::min(spare, std::max(0, usual[i] - widths[i]));
    widths[i] += grow;
    spare -= grow;
  }
  for (int i = 0; i < 3; ++i) {
    sbPanels_[i]->setFont(font);
    if (i < 2) {
      sbPanels_[i]->setFixedWidth(widths[i]);
    } else {
      sbPanels_[i]->setMinimumWidth(widths[i]);
    }
  }
}

void TfrmVespermallow::BuildTray() {
  // Made at the first minimising: the platform's tray asks the session bus about the desktop's
  // tray host, a wait (seconds where the bus must first be started) the first show need not have.
  if (rxTray) return;
  rxTray = new QSystemTrayIcon(ProgramIcon(), this);
  rxTray->setObjectName(QStringLiteral("rxTray"));
  rxTray->setToolTip(QStringLiteral("Vespermallow - ") + state_feed_->State().Text());
  pmTray = new QMenu(this);
  pmTray->setObjectName(QStringLiteral("pmTray"));
  QAction* restore = pmTray->addAction(QStringLiteral("프로그램 화면에서 보기"));
  restore->setObjectName(QStringLiteral("mmTryrestory"));
  connect(restore, &QAction::triggered, this, [this] { RestoreFromTray(); });
  rxTray->setContextMenu(pmTray);
  connect(rxTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Context) aeEventRestore();
  });
}

void TfrmVespermallow::BindRecorder() {
  Recorder* r = recorder_.get();
  connect(r, &Recorder::levelChanged, this, &TfrmVespermallow::ShowLevel);
  connect(r, &Recorder::spectrumChanged, mmSpectrum, [this](const QVector<int>& bands) { mmSpectrum->setBands(bands); });
  connect(r, &Recorder::levelDisplayReset, this, [this](const QString& thresholds, int sensitivity, const QString& format) {
    labFilename->clear();
    labSound_value->clear();
    labSound_base_value->setText(thresholds);
    mmlSensitivy->setSensitivity(sensitivity);
    mmSpectrum->setSensitivity(sensitivity);
    mmSpectrum->clear();
    labSound_info->setText(format);
  });
  connect(r, &Recorder::transportChanged, this, &TfrmVespermallow::ShowTransport);
  connect(r, &Recorder::clockRunningChanged, this, [this](bool running) {
    for (LedDisplay* led : {mm2, mm1, ss2, ss1}) led->setEnabled(running);
  });
  connect(r, &Recorder::clockDigitsChanged, this, &TfrmVespermallow::ShowClockDigits);
  connect(r, &Recorder::recordingIndicatorChanged, this, [this](bool enabled) {
    mmRecording2->setEnabled(enabled);
    mmRecording2->setLit(enabled);
  });
  connect(r, &Recorder::positionChanged, this, [this](int position, int maximum) {
    const QSignalBlocker block(mmsPosition);
    mmsPosition->setRange(0, std::max(0, maximum));
    mmsPosition->setValue(position);
  });
  connect(r, &Recorder::captureStatusChanged, labIng, &QLabel::setText);
  connect(r, &Recorder::takesCountChanged, labRecording_count, &QLabel::setText);
  connect(r, &Recorder::takeStarted, this, [this](const QString& path, const QString& record_id) {
    labFilename->setText(QFileInfo(path).fileName());
    // Written already (the database answered at once): shown at the top before an editor opens on it.
    if (!record_id.isEmpty()) {
      list_reload_->stop();
      ReloadRecentList();
    }
    take_record_id_ = record_id;
    list_->SetTakeInProgress(record_id);
  });
  connect(r, &Recorder::takeEnded, this, [this] {
    take_record_id_.clear();
    list_->SetTakeInProgress(QString());
    if (card_->isVisible()) card_linger_->start(5000);
  });
  connect(r, &Recorder::recordEditorRequested, this, [this](const QString& oid) {
    if (OpenCallEditor) OpenCallEditor(this, oid, &list_->fqrTel());
  });
  connect(r, &Recorder::errorMessage, this, [this](const QString& text) {
    message_box::Warn(this, QStringLiteral("Vespermallow"), text);
  });
  connect(r, &Recorder::warningMessage, this, [this](const QString& text) {
    message_box::Warn(this, QStringLiteral("Vespermallow"), text);
  });
  connect(r, &Recorder::inputDeviceNotice, this, [this](const QString& text, bool problem) {
    labDeviceNotice->setText(text);
    labDeviceNotice->setStyleSheet(problem ? QStringLiteral("color: #d00000; font-weight: bold;") : QString());
    labDeviceNotice->setAccessibleName(text);
    labDeviceNotice->show();
  });
  connect(r, &Recorder::autoCheckedChanged, this, [this](bool checked) {
    const QSignalBlocker block(cbAuto);
    cbAuto->setChecked(checked);
  });
  connect(r, &Recorder::speakerVolumeShown, mmsSpeekvolume, &QWidget::setToolTip);
  connect(r, &Recorder::takeRowFilled, this, [](const QString& oid) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* editor = qobject_cast<TfrmTelHistoryEdit*>(w); editor && editor->CallOid == oid) editor->RowChangedElsewhere();
    }
  });
  connect(r, &Recorder::callerIdRead, this, &TfrmVespermallow::CallerIdRead);
  // A take's row that became a missed call is one more waiting.
  connect(r, &Recorder::takeRowFilled, this, &TfrmVespermallow::ReloadMissedCalls);
  connect(r, &Recorder::lineNumberRead, this, [this](const QString& text) {
    sbLineNumber_->setText(text);
    sbLineNumber_->show();
  });

  connect(mmbRecord, &QAbstractButton::clicked, r, &Recorder::RecordPressed);
  connect(mmRecording2, &QAbstractButton::clicked, r, &Recorder::RecordPressed);
  connect(mmbStop, &QAbstractButton::clicked, r, &Recorder::StopPressed);
  connect(mmbPause, &QAbstractButton::clicked, r, &Recorder::PausePressed);
  connect(mmbPlay, &QAbstractButton::clicked, r, &Recorder::PlayPressed);
  connect(cbAuto, &QCheckBox::clicked, this, [this](bool checked) {
    recorder_->AutoClicked(checked);
    dm_.SaveSettings(dm_.app_settings);
  });
  connect(mmsMicvolume, &QAbstractSlider::valueChanged, r, &Recorder::MicVolumeMoved);
  connect(mmsPosition, &QAbstractSlider::sliderPressed, r, &Recorder::PositionDragStarted);
  connect(mmsPosition, &QAbstractSlider::sliderReleased, this, [this] { recorder_->PositionDragEnded(mmsPosition->value()); });
  connect(mmsSpeekvolume, &QAbstractSlider::valueChanged, r, &Recorder::SpeakerVolumeMoved);
  connect(mmsSpeekvolume, &QAbstractSlider::sliderPressed, r, &Recorder::SpeakerVolumeDragStarted);
  connect(mmsSpeekvolume, &QAbstractSlider::sliderReleased, this,
          [this] { recorder_->SpeakerVolumeDragEnded(mmsSpeekvolume->value()); });
}

void TfrmVespermallow::ShowLevel(int level, Recorder::LevelColour colour) {
  labSound_value->setText(QString::number(level));
  QColor color(0xC0, 0xC0, 0xC0);
  if (colour == Recorder::LevelColour::kLime) color = QColor(0x00, 0xFF, 0x00);
  if (colour == Recorder::LevelColour::kYellow) color = QColor(0xFF, 0xFF, 0x00);
  QPalette pal = labSound_value->palette();
  pal.setColor(QPalette::WindowText, color);
  labSound_value->setPalette(pal);
}

void TfrmVespermallow::ShowTransport(const Recorder::Buttons& b) {
  mmbConfig->setEnabled(b.config);
  mmbRecord->setEnabled(b.record);
  mmbPlay->setEnabled(b.play);
  mmbPause->setEnabled(b.pause);
  mmbStop->setEnabled(b.stop);
}

void TfrmVespermallow::ShowClockDigits(const QString& digits) {
  LedDisplay* leds[4] = {mm2, mm1, ss2, ss1};
  for (int i = 0; i < 4 && i < digits.size(); ++i) leds[i]->setText(digits.mid(i, 1));
}

// ---------------------------------------------------------------- life cycle

void TfrmVespermallow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!first_show_done_) {
    first_show_done_ = true;
    FormShow();
  }
  ApplyDisplayShown();
}

void TfrmVespermallow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ApplyDisplayShown();
}

void TfrmVespermallow::ApplyDisplayShown() {
  if (recorder_) recorder_->SetDisplayShown(isVisible() && !isMinimized());
}

void TfrmVespermallow::FormShow() {
  SetWindowSize(dm_.app_settings.FORM_FULL_SIZE != 0, true);
  ShowTransport(Recorder::Buttons{});
  recorder_->ResetLevelDisplay();
  // The status line first: it needs no database, which may still be opening.
  sbPanels_[0]->setText(dm_.office_profile.update.version.text());
  sbPanels_[1]->setText(QStringLiteral("주)Orvandel"));
  sbPanels_[2]->setText(dm_.office_profile.homepage.text());
  FitStatusPanels();
  list_->RefreshRecentList(dm_.app_settings.main_history_select_limit);
  // Calls of the other lines and desks reach the list as they are committed.
  if (!dm_.fdbTel.DatabaseName().empty()) call_events_->Start(dm_.fdbTel.Settings());
  ReloadMissedCalls();
  missed_poll_->start();
  // Connects the call-row writer; it writes the rows kept by an earlier run while the database was away.
  rows_->Start();

  // The readme, the update check (on a thread of its own, so the window never waits for the
  // server), the notice, and the date stamp of the check: once the window is up (asking whether
  // the machine is online loads a network plugin, and the stamp writes the profile).
  QTimer::singleShot(0, this, [this] {
    if (closed_) return;
    // The field titles: only the other windows show them.
    dm_.LoadDeferredFieldTitles();
    update_question_ = std::make_unique<MessageBoxUpdateQuestion>(this);
    startup_update_ = new StartupUpdate(dm_.office_profile, dm_.web_links, *update_question_, this);
    startup_update_->SetOnlineProbe(IsOnline);
    connect(startup_update_, &StartupUpdate::finished, this, [this](const StartupUpdateOutcome& outcome) {
      if (outcome.acted.terminate) emit terminateRequested();
    });
    startup_update_->Start();
  });

  if (SyncAutostart) SyncAutostart(dm_.office_profile.is_autostart != 0);

  // The sound system's first probe can take long (every card, plugin and sound server is tried):
  // it runs on a thread of its own, and the devices are set up, and listening starts, when it is
  // over. Until then the window answers as usual; only what needs a device waits (Record and the
  // settings, whose device lists come from the probe).
  if (UsesSoundSystem() && !PortAudioLibrary::Ready()) {
    Recorder::Buttons waiting;
    waiting.config = false;
    waiting.record = false;
    ShowTransport(waiting);
    PortAudioLibrary::WhenReady(this, [this] { ApplyAudioSettings(); });
  } else {
    ApplyAudioSettings();
  }
  emit firstShown();
}

bool TfrmVespermallow::UsesSoundSystem() const {
  return qobject_cast<PortAudioInput*>(recorder_->Input()) || qobject_cast<PortAudioOutput*>(recorder_->Output());
}

void TfrmVespermallow::ApplyAudioSettings() {
  if (closed_) return;
  recorder_->ApplyAudioSettings();
  {
    const QSignalBlocker mic(mmsMicvolume);
    const QSignalBlocker speaker(mmsSpeekvolume);
    mmsMicvolume->setValue(recorder_->MicVolume());
    mmsSpeekvolume->setValue(recorder_->SpeakerVolumePosition());
  }
  {
    const QSignalBlocker block(cbAuto);
    cbAuto->setChecked(recorder_->AutoChecked());
  }
  ShowTransport(recorder_->TransportButtons());
  state_feed_->Start();
  audio_ready_ = true;
  emit audioReady();
}

void TfrmVespermallow::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  emit formClosed();
}

void TfrmVespermallow::FormClose() {
  if (closed_) return;
  closed_ = true;
  missed_poll_->stop();
  missed_follow_->stop();
  card_linger_->stop();
  emit closeStepsBegun();
  recorder_->StoreDeviceSettings();
  dm_.SaveSettings(dm_.app_settings);
  recorder_->Shutdown();
  // The take's row is queued: the call-row thread finishes it while the rest closes.
  rows_->End();
  if (rxTray) rxTray->hide();
  // The take is complete: the backup holds it.
  hide();
  const DatabaseBackupRun backup = RunDueDatabaseBackup(nullptr, dm_.office_profile, dm_.database_location);
  if (backup.attempted) RememberBackupOutcome(backup.outcome.made, backup.outcome.error);
}

void TfrmVespermallow::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (call_events_) call_events_->Stop();
  if (list_ && list_->fqrTel().Active()) list_->fqrTel().Close();
  dm_.DisconnectDatabase();
}

void TfrmVespermallow::ReloadRecentList() {
  list_->RefreshRecentList(dm_.app_settings.main_history_select_limit);
}

void TfrmVespermallow::CallerIdRead(const QString& number, const QDateTime& heard) {
  if (closed_) return;
  const std::string digits = number.toStdString();
  const QString shown = digits.empty() ? QString() : QString::fromLatin1(FormatPhoneNumber(std::string_view(digits))).trimmed();
  card_->ShowRinging(shown);
  card_->show();
  card_linger_->start(60000);  // rings nobody answers end without a take
  const int read = ++card_reads_;
  auto shown_now = [this, read] {
    if (read != card_reads_) return;
    if (isMinimized() || !isVisible()) notification_->Show(QStringLiteral("전화가 왔습니다"), card_->Summary());
    emit callerCardShown();
  };
  if (digits.empty()) {
    shown_now();
    return;
  }
  // Calls from this moment on, and the ringing call's own row, are not its earlier calls.
  const std::string before = FormatDateTime(heard).toStdString();
  const std::string own_row = take_record_id_.toStdString();
  card_reader_->Read<CallerHistory>(
      dm_.fdbTel, [digits, before, own_row](db::Database& db) { return ReadCallerHistory(db, digits, before, own_row); },
      [this, read, shown_now](std::optional<CallerHistory> history) {
        if (read != card_reads_) return;
        if (history)
          card_->ShowHistory(*history);
        else
          card_->ShowUnread();
        shown_now();
      });
}

void TfrmVespermallow::ReloadMissedCalls() {
  if (closed_) return;
  // One read at a time; asks made meanwhile are served by one more read after it.
  if (missed_reading_) {
    missed_again_ = true;
    return;
  }
  missed_reading_ = true;
  reader_->Read<std::vector<MissedCaller>>(
      dm_.fdbTel, [](db::Database& db) { return UnreturnedMissedCallers(db); },
      [this](std::optional<std::vector<MissedCaller>> callers) {
        missed_reading_ = false;
        if (callers) missed_->ShowCallers(*callers);  // an unreachable database leaves the list as it was
        emit missedCallsShown();
        if (missed_again_) {
          missed_again_ = false;
          ReloadMissedCalls();
        }
      });
}

void TfrmVespermallow::PollMissedCalls() {
  if (closed_) return;
  // Without the events (a server whose event port is closed) the list is read again each time.
  if (!call_events_->Listening()) {
    ReloadMissedCalls();
    return;
  }
  // Other desks' marks raise no event: the list is read again only when there are new ones, not a
  // million calls every half minute.
  reader_->Read<std::int64_t>(
      dm_.fdbTel, [](db::Database& db) { return MissedCallMarkCount(db); },
      [this](std::optional<std::int64_t> marks) {
        if (!marks || *marks == missed_marks_seen_) return;
        missed_marks_seen_ = *marks;
        ReloadMissedCalls();
      });
}

void TfrmVespermallow::MarkMissedCallsReturned(const MissedCaller& caller) {
  reader_->Read<int>(
      dm_.fdbTel,
      [digits = caller.digits, up_to = caller.last_time](db::Database& db) {
        return ::MarkMissedCallsReturned(db, digits, up_to);
      },
      [this](std::optional<int> marked) {
        if (!marked) ShowNotice(QStringLiteral("데이터베이스에 연결할 수 없어 회신 완료로 표시하지 못했습니다."));
        ReloadMissedCalls();
      });
}

void TfrmVespermallow::ShowRecorderState(const RecorderState& state) {
  const QString text = state.Text();
  labRecorderState->setText(text);
  labRecorderState->setStyleSheet(state.HasProblem() ? QStringLiteral("color: #d00000; font-weight: bold;") : QString());
  labRecorderState->setAccessibleName(QStringLiteral("녹음기 상태: ") + text);
  if (rxTray) rxTray->setToolTip(QStringLiteral("Vespermallow - ") + text);
}

void TfrmVespermallow::ShowNotice(const QString& text) {
  labNotice->setText(text);
  labNotice->setVisible(!text.isEmpty());
}

QString TfrmVespermallow::NoticeText() const { return labNotice->text(); }

void TfrmVespermallow::mmbExitClick() {
  if (message_box::Ask(this, QStringLiteral("확인"), QStringLiteral("프로그램을 종료하시겠습니까 ?"),
                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok)
    close();
}

// ---------------------------------------------------------------- size, place and drag

QRect TfrmVespermallow::WorkArea() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TfrmVespermallow::SetWindowSize(bool full, bool place) {
  full_size_ = full;
  rsbTelhistory->setProperty("Tag", full ? 0 : 1);
  rsbTelhistory->setText(full ? QStringLiteral("▲") : QStringLiteral("▼"));
  pnState->setVisible(full);
  Panel2->setVisible(full);
  dm_.app_settings.FORM_FULL_SIZE = full ? 1 : 0;
  const int height = full ? window_geometry::kFullHeight : window_geometry::kBaseHeight;
  const QPoint at = window_geometry::PlaceForSize(WorkArea(), pos(), height, place);
  setFixedSize(kWindowWidth, height);
  move(at);
}

void TfrmVespermallow::rsbTelhistoryClick() {
  SetWindowSize(rsbTelhistory->property("Tag").toInt() != 0, false);
}

void TfrmVespermallow::DragWindowTo(const QPoint& p) {
  move(window_geometry::DragTo(WorkArea(), pos(), drag_origin_, p));
  QApplication::changeOverrideCursor(Qt::SizeAllCursor);
}

bool TfrmVespermallow::eventFilter(QObject* watched, QEvent* event) {
  const bool mouse_event = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                           event->type() == QEvent::MouseButtonRelease;
  if ((watched == mmpMain || watched == mmpCenter) && mouse_event) {
    // The panels get child, paint and other events too: only mouse events are cast.
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
          dragging_ = true;
          drag_origin_ = mouse->position().toPoint();
          QApplication::setOverrideCursor(Qt::SizeAllCursor);
          return true;
        }
        break;
      case QEvent::MouseMove:
        if (dragging_) {
          DragWindowTo(mouse->position().toPoint());
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (dragging_) {
          dragging_ = false;
          DragWindowTo(mouse->position().toPoint());
          QApplication::restoreOverrideCursor();
          return true;
        }
        break;
      default:
        break;
    }
  } else if (watched->objectName() == QLatin1String("sbState") && event->type() == QEvent::MouseButtonRelease) {
    sbStateClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tray

void TfrmVespermallow::mmbMinimizeClick() { showMinimized(); }

void TfrmVespermallow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  ApplyDisplayShown();
  if (windowState() & Qt::WindowMinimized) {
    // After the event: showMinimized() sends it from inside and shows the window again after it,
    // which would undo a hide done here.
    QMetaObject::invokeMethod(
        this, [this] { if (isMinimized() && isVisible()) aeEventMinimize(); }, Qt::QueuedConnection);
  }
}

void TfrmVespermallow::aeEventMinimize() {
  // Without a tray (many desktops, and Xvfb) the taskbar entry stays, so the window can always be
  // brought back.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  BuildTray();
  hide();
  rxTray->show();
}

void TfrmVespermallow::aeEventRestore() { RestoreFromTray(); }

void TfrmVespermallow::RestoreFromTray() {
  show();
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  showNormal();
  raise();
  activateWindow();
  if (rxTray) rxTray->hide();
}

void TfrmVespermallow::ActivateInstance() { RestoreFromTray(); }

// ---------------------------------------------------------------- other windows

void TfrmVespermallow::mmbTelsClick() {
  if (OpenHistoryBrowser) OpenHistoryBrowser(this);
}

void TfrmVespermallow::mmbStatsClick() {
  if (OpenStatistics) OpenStatistics(this, nullptr);
}

void TfrmVespermallow::mmbMemberClick() {
  if (OpenMemberList) OpenMemberList(this);
}

void TfrmVespermallow::mmbHomeClick() {
  const QString address = dm_.web_links.www_home.text();
  if (!address.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

void TfrmVespermallow::sbStateClick() { mmbHomeClick(); }

void TfrmVespermallow::mmbLogoClick() {
  auto* logo = new TfrmLogo(this);
  logo->show();
}

void TfrmVespermallow::SetAutostart(std::int32_t is_autostart) {
  if (dm_.office_profile.is_autostart == is_autostart) return;
  dm_.office_profile.is_autostart = is_autostart;
  SaveOfficeProfile(dm_.office_profile);
  if (SyncAutostart) SyncAutostart(is_autostart != 0);
}

void TfrmVespermallow::mmbConfigClick() {
  if (!RunSettingsDialog) return;
  AppSettings working = dm_.app_settings;
  if (RunSettingsDialog(this, working)) {
    // The dialog set its devices on the live components; the record takes them from there.
    if (WaveInput* in = recorder_->Input()) {
      working.RECORD_WAVEIN_DEVICEID = in->DeviceID();
      working.RECORD_WAVEIN_DEVICENAME = cp949::FromQStringLossy(in->ProductName());
    }
    if (WaveOutput* out = recorder_->Output()) {
      working.RECORD_WAVEOUT_DEVICEID = out->DeviceID();
      working.RECORD_WAVEOUT_DEVICENAME = cp949::FromQStringLossy(out->ProductName());
    }
    dm_.app_settings = working;
    dm_.SaveSettings(dm_.app_settings);
    recorder_->ResetLevelDisplay();
    recorder_->ResetTakesThisRun();
    labRecording_count->clear();
    mmsMicvolume->setValue(dm_.app_settings.wavein_volume);
    mmsSpeekvolume->setValue(dm_.app_settings.waveout_volume);
  }
  recorder_->StopCapture(false);
  recorder_->StopPlayback();
  // The Auto box follows the settings (its click handler, which stores and saves the state, runs
  // only when that changes it); listening resumes half a second later when it is checked. Nothing
  // is saved after a Cancel.
  const bool auto_on = dm_.app_settings.sound_auto_recording != 0;
  if (cbAuto->isChecked() != auto_on) {
    cbAuto->setChecked(auto_on);
    recorder_->AutoClicked(auto_on);
  }
  recorder_->ResumeAutoListening(auto_on);
}
