#pragma once
// TfrmVespermallow: the program's main window. A small frameless window that stays on top: the
// recorder area (spectrum, level, clock, transport, volumes, Auto) with the buttons that open the
// other windows, the recent call list and the status bar. It owns the Recorder and binds its
// widgets to it; it follows the data module's records.

#include "app/recent_call_list.h"
#include "calllog/history_search.h"
#include "callrows/queued_call_rows.h"
#include "db/call_table_events.h"
#include "recorder/recorder.h"
#include "recorder/recorder_state_feed.h"

#include <QPointer>
#include <QWidget>

class QTimer;

#include <functional>
#include <memory>

class BackgroundReader;
class CallerCard;
class DesktopNotification;
class MissedCallPanel;
struct MissedCaller;
class QCheckBox;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolButton;
class LedDisplay;
class LevelScale;
class RecordingIndicator;
class SkinButton;
class SkinPanel;
class SkinSlider;
class BandDisplay;
class StartupUpdate;
class TfrmMember;
class TfrmStatistics;
class TfrmTelHistory;
class TDm;
class UpdateQuestion;

// The program's autostart entry for this program file and application folder.
void KeepAutostartEntry(bool enabled);

class TfrmVespermallow : public QWidget {
  Q_OBJECT

 public:
  // `recorder` may be given by tests (with fake devices); otherwise the real devices are used.
  explicit TfrmVespermallow(TDm& dm, std::unique_ptr<Recorder> recorder = nullptr, QWidget* parent = nullptr);
  ~TfrmVespermallow() override;

  Recorder& recorder() { return *recorder_; }
  RecentCallList& recentList() { return *list_; }

  // Hooks for the windows of other subsystems; unset hooks do nothing.
  std::function<void(QWidget* owner)> OpenHistoryBrowser;
  std::function<void(QWidget* owner)> OpenMemberList;
  // The customer list with a new row holding `number` ("새 고객으로 등록" on the caller's card).
  std::function<void(QWidget* owner, const QString& number)> OpenNewCustomer;
  // The statistics window, starting from the history's search when one is given.
  std::function<void(QWidget* owner, const HistorySearchFilter* start)> OpenStatistics;
  std::function<void(QWidget* owner, const QString& oid, db::DataSet* caller)> OpenCallEditor;
  // The settings dialog: edits `settings` (a copy) with the live devices; true when confirmed.
  std::function<bool(QWidget* owner, AppSettings& settings)> RunSettingsDialog;
  // Keeps the user's autostart entry in step with the office profile's is_autostart (at the first
  // show and when the settings change it). Unset does nothing; the program sets KeepAutostartEntry.
  std::function<void(bool enabled)> SyncAutostart;
  // Whether the machine is online, for the update check (tests replace it).
  std::function<bool()> IsOnline;

  void SetWindowSize(bool full, bool place);
  void DragWindowTo(const QPoint& pos);
  bool FullSize() const { return full_size_; }

  // Handlers, named after their components.
  void mmbExitClick();
  void mmbMinimizeClick();
  void rsbTelhistoryClick();
  void mmbTelsClick();
  void mmbMemberClick();
  void mmbStatsClick();
  void mmbConfigClick();
  void mmbHomeClick();
  void sbStateClick();
  void mmbLogoClick();
  void aeEventMinimize();
  void aeEventRestore();
  // Message 1134 from a second copy.
  void ActivateInstance();

  // The close steps without a confirmation: live device values into the settings, save, devices
  // stopped and closed (a take in progress is completed).
  void FormClose();
  // The steps when the window goes away: the list closed, the database disconnected.
  void FormDestroy();

  bool FirstShowDone() const { return first_show_done_; }
  // The office profile's is_autostart changed by the user: saved, and the entry kept in step.
  void SetAutostart(std::int32_t is_autostart);

  // A short message for the user in red above the recent list (no box to press); empty hides it.
  void ShowNotice(const QString& text);
  QString NoticeText() const;
  // The recorder's state, shown continuously above the recent list (and in the tray's tooltip).
  RecorderStateFeed& StateFeed() { return *state_feed_; }
  // The devices are set up (after the sound system's probe when real devices are used).
  bool AudioReady() const { return audio_ready_; }

  // The recorder's playback, for every window that plays a listed recording.
  PlaybackHooks Playback();

  // The caller's card beside the recent list, shown while a number read on the line rings.
  CallerCard& callerCard() { return *card_; }
  // The missed calls waiting for a call back, above the recent list.
  MissedCallPanel& missedCalls() { return *missed_; }
  // Reads the missed calls again (off this thread); missedCallsShown follows.
  void ReloadMissedCalls();
  // The half-minute look for other desks' marks (the whole list without the call table's events).
  void PollMissedCalls();
  // Where the desktop notice goes when the window is minimised or in the tray (tests replace it).
  DesktopNotification& Notification() { return *notification_; }

 signals:
  // The update was accepted: the application is to end without the close steps.
  void terminateRequested();
  // The close steps have begun (the recorder stops, the last backup follows).
  void closeStepsBegun();
  // The window was closed (after its close steps): the program ends.
  void formClosed();
  // The steps of the first show are done (the recent list is loaded).
  void firstShown();
  // The devices were set up from the settings, and listening started when Auto is on.
  void audioReady();
  // The caller's card shows what the office knows of the ringing number (or that it could not be
  // read), and the desktop notice was asked for when the window is out of sight.
  void callerCardShown();
  // The missed-call list was read again and shown.
  void missedCallsShown();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildRecorderArea();
  void BuildStatusBar();
  void FitStatusPanels();
  void BuildTray();  // once, at the first minimising to the tray
  void BindRecorder();
  // The recorder's display work (levels per block, the clock) runs only while the window is seen.
  void ApplyDisplayShown();
  void FormShow();
  bool UsesSoundSystem() const;
  // The devices, volumes and Auto from the settings; listening starts when Auto is on.
  void ApplyAudioSettings();
  void ShowLevel(int level, Recorder::LevelColour colour);
  void ShowTransport(const Recorder::Buttons& buttons);
  void ShowClockDigits(const QString& digits);
  void RestoreFromTray();
  void CallerIdRead(const QString& number, const QDateTime& heard);
  void MarkMissedCallsReturned(const MissedCaller& caller);
  // The work area of the window's screen.
  QRect WorkArea() const;

  TDm& dm_;
  std::unique_ptr<Recorder> recorder_;
  RecentCallList* list_ = nullptr;
  std::unique_ptr<QueuedCallRows> rows_;
  std::unique_ptr<RecorderStateFeed> state_feed_;
  void ShowRecorderState(const RecorderState& state);
  QTimer* list_reload_ = nullptr;  // rows written by the call-row thread, gathered into one reload
  // Call rows changed by any line or desk: the list reloads through list_reload_ as well.
  std::unique_ptr<CallTableEvents> call_events_;
  void ReloadRecentList();
  std::unique_ptr<UpdateQuestion> update_question_;
  StartupUpdate* startup_update_ = nullptr;
  QPointer<TfrmTelHistory> history_;
  QString take_record_id_;  // the take being recorded, as its row is named (empty: none, or not written yet)
  QPointer<TfrmMember> member_;
  // Reads off this thread: the card's on a connection of its own, so a ringing phone never waits
  // behind the missed list's reading of a large call table.
  BackgroundReader* card_reader_ = nullptr;
  BackgroundReader* reader_ = nullptr;
  CallerCard* card_ = nullptr;
  QTimer* card_linger_ = nullptr;  // hides the card once the call is over
  int card_reads_ = 0;             // the card shows the answer to the newest read only
  MissedCallPanel* missed_ = nullptr;
  QTimer* missed_poll_ = nullptr;    // other desks' marks (and calls, without the events)
  QTimer* missed_follow_ = nullptr;  // other lines' and desks' calls, after their events
  std::int64_t missed_marks_seen_ = -1;
  bool missed_reading_ = false;
  bool missed_again_ = false;
  DesktopNotification* notification_ = nullptr;
  QPointer<TfrmStatistics> stats_;

  QWidget* Panel1 = nullptr;
  QWidget* mmpMain = nullptr;
  SkinPanel* mmpCenter = nullptr;
  QWidget* pnValues = nullptr;
  QWidget* Panel2 = nullptr;
  QWidget* pnState = nullptr;
  QLabel* sbPanels_[3] = {};
  QLabel* sbLineNumber_ = nullptr;
  SkinButton* mmbLogo = nullptr;
  QLabel* labAppname = nullptr;
  QLabel* labFilename = nullptr;
  SkinButton* mmbTels = nullptr;
  SkinButton* mmbMember = nullptr;
  SkinButton* mmbStats = nullptr;
  SkinButton* mmbConfig = nullptr;
  SkinButton* mmbHome = nullptr;
  SkinButton* mmbMinimize = nullptr;
  SkinButton* mmbExit = nullptr;
  LevelScale* mmlSensitivy = nullptr;
  BandDisplay* mmSpectrum = nullptr;
  RecordingIndicator* mmRecording2 = nullptr;
  LedDisplay* mm2 = nullptr;
  LedDisplay* mm1 = nullptr;
  LedDisplay* ss2 = nullptr;
  LedDisplay* ss1 = nullptr;
  QLabel* labSound_value = nullptr;
  QLabel* labSound_base_value = nullptr;
  QLabel* labSound_info = nullptr;
  QLabel* labIng = nullptr;
  QLabel* labNotice = nullptr;
  QLabel* labRecording_count = nullptr;
  QLabel* labDeviceNotice = nullptr;
  QLabel* labRecorderState = nullptr;
  SkinSlider* mmsMicvolume = nullptr;
  SkinSlider* mmsPosition = nullptr;
  SkinSlider* mmsSpeekvolume = nullptr;
  SkinButton* mmbRecord = nullptr;
  SkinButton* mmbPause = nullptr;
  SkinButton* mmbStop = nullptr;
  SkinButton* mmbPlay = nullptr;
  QCheckBox* cbAuto = nullptr;
  QToolButton* rsbTelhistory = nullptr;
  QSystemTrayIcon* rxTray = nullptr;
  QMenu* pmTray = nullptr;

  bool full_size_ = true;
  bool dragging_ = false;
  QPoint drag_origin_;
  bool first_show_done_ = false;
  bool audio_ready_ = false;
  bool closed_ = false;
  bool destroyed_ = false;
};
