#include "update/startup_update.h"

#include "config/app_path.h"
#include "config/cp949.h"
#include "config/date_time.h"
#include "update/internet_state.h"
#include "update/run_program.h"
#include "update/update_checker.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>

namespace {

bool HasNewVersion(std::int8_t code) { return code == kNewVersion || code == kNewVersionAndNotice; }
bool HasNewNotice(std::int8_t code) { return code == kNewNotice || code == kNewVersionAndNotice; }

}  // namespace

QString UpgradeQuestionCaption() { return QStringLiteral("확인"); }

QString UpgradeQuestionText() {
  return QStringLiteral("새로운 버젼이 확인 되었습니다.") + QLatin1Char('\n') +
         QStringLiteral("새로운 버젼으로 업그레이드 하시겠습니까 ? ");
}

QString ReadmePath() { return AppPath(QStringLiteral("System"), QStringLiteral("readme_register.htm")); }
QString DocumentViewerPath() { return AppPath(std::nullopt, QStringLiteral("Pagelet.exe")); }
QString UpdaterPath() { return AppPath(std::nullopt, QStringLiteral("Renewer.exe")); }

QString NoticeViewerParameter(const WebLinks& links, std::string_view notice) {
  return QStringLiteral("url:%1 newnotice:%2").arg(links.www_notice.text(), cp949::ToQString(notice));
}

qint64 OpenReadme() {
  const QString readme = ReadmePath();
  if (!QFileInfo(readme).isFile()) return 0;
  EnterAppFolder();
  return RunProgram(DocumentViewerPath(), readme);
}

UpdateResultOutcome ActOnUpdateResult(const UpdateCheckResult& result, const WebLinks& links, UpdateQuestion& question) {
  UpdateResultOutcome out;
  if (HasNewVersion(result.code)) {
    out.asked = true;
    out.accepted = question.AskOkCancel(UpgradeQuestionCaption(), UpgradeQuestionText());
    if (out.accepted) {
      EnterAppFolder();  // the updater works in the application folder
      out.updater_pid = RunProgram(UpdaterPath());
      EnterAppFolder();
      out.terminate = true;  // also when the updater could not be started
    }
  }
  // The notice opens even after an accepted update: the application ends only after these steps.
  if (HasNewNotice(result.code)) {
    EnterAppFolder();
    out.notice_viewer_pid = RunProgram(DocumentViewerPath(), NoticeViewerParameter(links, result.notice.str()));
  }
  return out;
}

bool StampUpgradeCheckDate(OfficeProfile& profile, const QDate& today) {
  profile.upgrade_lastcheckdate = FormatDate(QDateTime(today, QTime(0, 0))).toStdString();
  return SaveOfficeProfile(profile);
}

StartupUpdate::StartupUpdate(OfficeProfile& profile, const WebLinks& links, UpdateQuestion& question, QObject* parent)
    : QObject(parent), profile_(profile), links_(links), question_(question) {}

StartupUpdate::~StartupUpdate() = default;

void StartupUpdate::Start() {
  outcome_ = {};
  outcome_.readme_pid = OpenReadme();
  const bool online = is_online_ ? is_online_() : IsInternetConnected();
  if (online) {
    UpdateCheckRequest request = MakeUpdateCheckRequest(profile_);
    if (checker_ == nullptr) {
      checker_ = new UpdateChecker(this);
      connect(checker_, &UpdateChecker::finished, this, [this](const UpdateCheckResult& result) { Finish(&result); });
    }
    outcome_.checked = checker_->Start(std::move(request));
  }
  // The stamp does not depend on the check's answer, so it need not wait for it.
  outcome_.stamped = StampUpgradeCheckDate(profile_);
  if (!outcome_.checked) {
    // Reported from the event loop, as the answer of a check would be.
    QMetaObject::invokeMethod(this, [this] { Finish(nullptr); }, Qt::QueuedConnection);
  }
}

void StartupUpdate::Finish(const UpdateCheckResult* result) {
  if (result != nullptr) {
    outcome_.check = *result;
    outcome_.acted = ActOnUpdateResult(*result, links_, question_);
  }
  emit finished(outcome_);
}
