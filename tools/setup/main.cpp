// vespermallow-setup DIR
//   an application folder DIR with an empty database, for the user running it.
// vespermallow-setup --service [--line NAME] [--input DEVICE] [--recordings DIR]
//                    [--server HOST[/PORT] --server-folder DIR] [--account-file FILE]
//                    [--group GROUP] [--user ACCOUNT] [--base DIR]
//   (as root) a telephone line for the recorder's systemd units, given to the service account;
//   prints the systemctl command that starts it.
// Exit status: 0 when the folder is ready (database made, or an existing one kept), 1 on failure,
// 2 for wrong arguments.

#include "appfolder/app_folder_setup.h"
#include "appfolder/service_line.h"
#include "recorder/portaudio_devices.h"
#include "recorder/portaudio_library.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

void Say(std::FILE* stream, const QString& text) { std::fprintf(stream, "%s\n", text.toLocal8Bit().constData()); }

const QString kUsage = QStringLiteral(
    "사용법:\n"
    "  vespermallow-setup 폴더\n"
    "    폴더 아래에 System, Database(새 vespermallowdb.fdb), DataVoice를 만듭니다.\n"
    "    이미 있는 데이터베이스는 덮어쓰지 않습니다.\n"
    "  vespermallow-setup --service [--line 이름] [--input 장치] [--recordings 폴더]\n"
    "                     [--server 주소[/포트] --server-folder 폴더] [--account-file 파일]\n"
    "                     [--group 그룹] [--user 계정] [--base 폴더]\n"
    "    (root로) 녹음 서비스의 회선 폴더를 서비스 계정(vespermallow)에게 만들어 주고,\n"
    "    서비스를 시작하는 systemctl 명령을 보여 줍니다. man vespermallow-setup");

// The input device as `vespermallow-recorder --list-inputs` names it, looked up in today's list.
bool InputKnown(const QString& name) {
  PortAudioLibrary::StartProbe();
  const QStringList names = audio_devices::InputNames();
  if (names.contains(name)) return true;
  Say(stderr, QStringLiteral("입력 장치 \"%1\"을(를) 찾을 수 없습니다. 지금 있는 입력 장치:").arg(name));
  for (const QString& n : names) Say(stderr, QStringLiteral("  ") + n);
  if (names.isEmpty()) Say(stderr, QStringLiteral("  (없음)"));
  return false;
}

int SetUpLine(const QCommandLineParser& parser) {
  ServiceLineRequest request;
  request.line = parser.value(QStringLiteral("line"));
  if (parser.isSet(QStringLiteral("base"))) request.base = parser.value(QStringLiteral("base"));
  if (parser.isSet(QStringLiteral("user"))) request.account = parser.value(QStringLiteral("user"));
  request.group = parser.value(QStringLiteral("group"));
  request.input_name = parser.value(QStringLiteral("input"));
  request.recordings = parser.value(QStringLiteral("recordings"));
  request.server = parser.value(QStringLiteral("server"));
  request.server_folder = parser.value(QStringLiteral("server-folder"));
  if (parser.isSet(QStringLiteral("account-file"))) {
    QString why;
    request.credentials = ReadAccountFile(parser.value(QStringLiteral("account-file")), &why);
    if (!request.credentials) {
      Say(stderr, why);
      return 1;
    }
  } else if (const char* user = std::getenv("ISC_USER"); user && *user && !request.server.isEmpty()) {
    const char* password = std::getenv("ISC_PASSWORD");
    request.credentials = DatabaseCredentials{user, password ? password : ""};
  }
  if (!request.input_name.isEmpty() && !InputKnown(request.input_name)) return 1;

  const ServiceLineOutcome outcome = SetUpServiceLine(request);
  for (const QString& message : outcome.messages) Say(outcome.ok ? stdout : stderr, message);
  if (!outcome.ok) return 1;
  Say(stdout, QStringLiteral("서비스를 켜고 시작하려면:"));
  for (const QString& command : outcome.commands) Say(stdout, QStringLiteral("  ") + command);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("service"), QString()});
  for (const char* name : {"line", "input", "recordings", "server", "server-folder", "account-file", "group", "user", "base"})
    parser.addOption({QString::fromLatin1(name), QString(), QStringLiteral("값")});
  const bool parsed = parser.parse(QCoreApplication::arguments());
  const QStringList positional = parser.positionalArguments();
  const bool service = parsed && parser.isSet(QStringLiteral("service"));
  if (!parsed || (service ? !positional.isEmpty() : positional.size() != 1 || positional[0].isEmpty() ||
                                                        parser.optionNames().size() > 0)) {
    Say(stderr, (parsed ? QString() : parser.errorText() + QLatin1Char('\n')) + kUsage);
    return 2;
  }
  if (service) return SetUpLine(parser);

  const SetupOutcome outcome = SetUpApplicationFolder(positional[0]);
  Say(outcome.result == SetupResult::Failed ? stderr : stdout, outcome.message);
  return outcome.result == SetupResult::Failed ? 1 : 0;
}
