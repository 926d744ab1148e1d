/*
 * Runs the start-up update step. StartupUpdate::Start opens the readme, tests the connection,
 * starts an UpdateChecker when online and stamps the check date. Finish then acts on the answer
 * through ActOnUpdateResult and emits finished with the gathered outcome. ActOnUpdateResult offers
 * an upgrade once per server version, which is remembered in the main settings; it either runs the
 * updater or explains the package route, and it opens a new notice in the document viewer. The
 * UpdateQuestion passed in does all the asking, so tests can answer it.
 */
#include "update/startup_update.h"

#include "config/app_path.h"
#include "config/app_settings.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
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

QString PackageUpdateText(const QString& server_version) {
  return QStringLiteral("새로운 버젼(%1)이 확인 되었습니다.").arg(server_version) + QLatin1Char('\n') +
         QStringLiteral("이 컴퓨터에서는 프로그램을 패키지로 업데이트합니다. 새 패키지 파일을 받아 관리자 권한으로 "
                        "\"apt-get install ./vespermallow_버젼_amd64.deb\"를 실행하거나, 저장소에서 설치했다면 "
                        "\"apt-get update\" 후 \"apt-get upgrade\"를 실행하세요.") +
         QLatin1Char('\n') + QStringLiteral("프로그램은 계속 실행됩니다.");
}

namespace {
constexpr const char* kUserInfo = "USER_INFO";
constexpr const char* kOfferedKey = "upgrade_offered_version";
}  // namespace

std::string RememberedOfferedVersion() { return IniFile(MainSettingsPath()).ReadString(kUserInfo, kOfferedKey, ""); }

bool RememberOfferedVersion(std::string_view version) {
  IniFile ini(MainSettingsPath());
  ini.WriteString(kUserInfo, kOfferedKey, version);
  return SaveSettingsFile(ini);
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
  const std::string offered = result.server_version.str();
  // The version is remembered after the offer whatever the answer, so a version already offered is
  // not asked about again, while a newer server version asks anew.
  if (HasNewVersion(result.code) && offered != RememberedOfferedVersion()) {
    if (QFileInfo(UpdaterPath()).isExecutable()) {
      out.asked = true;
      out.accepted = question.AskOkCancel(UpgradeQuestionCaption(), UpgradeQuestionText());
      if (out.accepted) {
        EnterAppFolder();  // the updater works in the application folder
        out.updater_pid = RunProgram(UpdaterPath());
        EnterAppFolder();
        // Ending with nothing started in the program's place would leave no recorder running.
        out.terminate = out.updater_pid > 0;
      }
    }
    // The package text is shown when no executable updater was found, or when the updater was
    // accepted but did not start. A declined offer shows nothing more.
    if (!out.asked || (out.accepted && !out.terminate)) {
      out.told_package = true;
      question.Inform(UpgradeQuestionCaption(), PackageUpdateText(QString::fromStdString(offered)));
    }
    RememberOfferedVersion(offered);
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
  // An injected is_online_ replaces the network test, so tests need no network.
  const bool online = is_online_ ? is_online_() : IsInternetConnected();
  if (online) {
    UpdateCheckRequest request = MakeUpdateCheckRequest(profile_);
    // The checker is created and connected only once and reused by later Start calls, so a second
    // Start does not connect Finish twice.
    if (checker_ == nullptr) {
      checker_ = new UpdateChecker(this);
      connect(checker_, &UpdateChecker::finished, this, [this](const UpdateCheckResult& result) { Finish(&result); });
    }
    outcome_.checked = checker_->Start(std::move(request));
  }
  // The stamp does not depend on the check's answer, so it need not wait for it.
  outcome_.stamped = StampUpgradeCheckDate(profile_);
  // Without a started check no finished signal would ever come, so Finish(nullptr) is queued.
  // Because it is queued, it runs after Start returns, and a caller that connects to finished
  // after calling Start still receives it.
  if (!outcome_.checked) {
    // Reported from the event loop, as the answer of a check would be.
    QMetaObject::invokeMethod(this, [this] { Finish(nullptr); }, Qt::QueuedConnection);
  }
}

void StartupUpdate::Finish(const UpdateCheckResult* result) {
  // A null result means no check ran, so nothing is acted on. The outcome then holds only the
  // readme, checked and stamped fields.
  if (result != nullptr) {
    outcome_.check = *result;
    outcome_.acted = ActOnUpdateResult(*result, links_, question_);
  }
  emit finished(outcome_);
}
