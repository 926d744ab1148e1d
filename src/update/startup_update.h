#pragma once
// The update steps of the main window's first show, without a window: the readme in the document
// viewer, the update check, the question for a newer version, the updater, the notice viewer and
// the date stamp of the check. The window supplies the message boxes through UpdateQuestion and
// ends the application when an outcome asks it to.
//
// The program ends for an update only when the updater started in its place. Where there is no
// updater (a Linux machine, where the program comes as a Debian package) the user is told once
// how to update with the package, and the program goes on. A version offered once is not offered
// again at the next start (upgrade_offered_version in [USER_INFO]).

#include "config/office_profile.h"
#include "config/update_source.h"
#include "update/update_check.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <string_view>

class UpdateChecker;

// An OK/Cancel message box (true for OK), and a message with one OK button.
class UpdateQuestion {
 public:
  virtual ~UpdateQuestion() = default;
  virtual bool AskOkCancel(const QString& caption, const QString& text) = 0;
  virtual void Inform(const QString& caption, const QString& text) = 0;
};

QString UpgradeQuestionCaption();
QString UpgradeQuestionText();
// How to update on this machine, where no updater can take the program's place.
QString PackageUpdateText(const QString& server_version);

// The version last offered to the user ([USER_INFO] upgrade_offered_version); empty when none.
std::string RememberedOfferedVersion();
bool RememberOfferedVersion(std::string_view version);
QString ReadmePath();          // System/readme_register.htm
QString DocumentViewerPath();  // the application folder and "Pagelet.exe"
QString UpdaterPath();         // the application folder and "Renewer.exe"
// "url:<www_notice> newnotice:<notice time>"
QString NoticeViewerParameter(const WebLinks& links, std::string_view notice);

// Opens the readme in the document viewer when the readme exists. The viewer's process id,
// or 0 when nothing was started.
qint64 OpenReadme();

struct UpdateResultOutcome {
  bool asked = false;     // the update question was shown
  bool accepted = false;  // ... and answered OK
  bool told_package = false;  // the user was told how to update with the package
  bool terminate = false; // the application is to end (the updater started in its place)
  qint64 updater_pid = 0;
  qint64 notice_viewer_pid = 0;
};

// A newer version not offered before is offered first: with an updater present, on OK the updater
// starts and the application is to end when it did; without one (or when it did not start), the
// user is told how to update with the package. A new notice opens in the document viewer whatever
// the answer.
UpdateResultOutcome ActOnUpdateResult(const UpdateCheckResult& result, const WebLinks& links, UpdateQuestion& question);

// Today's date as "yyyy-mm-dd" into upgrade_lastcheckdate, and the office profile saved.
bool StampUpgradeCheckDate(OfficeProfile& profile, const QDate& today = QDate::currentDate());

struct StartupUpdateOutcome {
  qint64 readme_pid = 0;
  bool checked = false;  // the machine was online and the server was asked
  UpdateCheckResult check;
  UpdateResultOutcome acted;
  bool stamped = false;
};

using OnlineProbe = std::function<bool()>;

// The steps in order, with the check on a thread of its own. Start() opens the readme, starts the check
// when online and stamps the date; the question and the notice viewer follow when the check ends
// (at once when offline), then finished() reports. The records and the question must outlive it.
class StartupUpdate : public QObject {
  Q_OBJECT

 public:
  StartupUpdate(OfficeProfile& profile, const WebLinks& links, UpdateQuestion& question, QObject* parent = nullptr);
  ~StartupUpdate() override;

  void SetOnlineProbe(OnlineProbe probe) { is_online_ = std::move(probe); }

  void Start();

 signals:
  // When outcome.acted.terminate is set, the caller ends the application.
  void finished(const StartupUpdateOutcome& outcome);

 private:
  void Finish(const UpdateCheckResult* result);

  OfficeProfile& profile_;
  const WebLinks& links_;
  UpdateQuestion& question_;
  OnlineProbe is_online_;
  UpdateChecker* checker_ = nullptr;
  StartupUpdateOutcome outcome_;
};
