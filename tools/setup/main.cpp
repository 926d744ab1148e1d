// vespermallow-setup DIR
// Exit status: 0 when the folder is ready (database made, or an existing one kept), 1 on failure,
// 2 for wrong arguments.

#include "appfolder/app_folder_setup.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2 || args[1].isEmpty() || args[1].startsWith(QLatin1Char('-'))) {
    std::fprintf(stderr, "%s\n", QStringLiteral("사용법: vespermallow-setup 폴더\n"
                                                "  폴더 아래에 System, Database(새 vespermallowdb.fdb), DataVoice를 만듭니다.\n"
                                                "  이미 있는 데이터베이스는 덮어쓰지 않습니다.")
                                     .toLocal8Bit()
                                     .constData());
    return 2;
  }
  const SetupOutcome outcome = SetUpApplicationFolder(args[1]);
  std::FILE* stream = outcome.result == SetupResult::Failed ? stderr : stdout;
  std::fprintf(stream, "%s\n", outcome.message.toLocal8Bit().constData());
  return outcome.result == SetupResult::Failed ? 1 : 0;
}
