/*
 * Finds and plays a call's recording. The path comes from the hooks' folder or the settings. A
 * timed look on a separate thread tells a missing file from a missing or silent folder. Only after
 * that is the file handed to the hooked or default outside player. PlayListedRecording runs these
 * steps in order, and first stops the main window's own player.
 */
#include "calllog/recording_playback.h"

#include "db/shared_statements.h"
#include "update/run_program.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

bool DefaultPlayInExternalPlayer(const AppSettings& settings, const QString& path) {
  if (settings.RECORD_WAVEOUT_DEVICEID < -1) return false;  // -1: the default output
  if (!QFileInfo(path).isFile()) return false;
  const QString player = settings.RECORD_WAVE_PLAYER.text();
  // A configured player that FindProgram cannot locate falls through to the desktop's file
  // association; a nonzero RunProgram result counts as started.
  if (!player.isEmpty() && !FindProgram(player).isEmpty()) return RunProgram(player, path) != 0;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString ListedRecordingPath(const PlaybackHooks& hooks, const AppSettings& settings, const QString& recfile) {
  const QString folder =
      hooks.RecordingFolder ? hooks.RecordingFolder() : settings.RECORD_WAVEIN_RECORD_PATH.text();
  return RecordingFilePath(folder, recfile);
}

namespace {

enum class Look { kFile, kNoFile, kNoFolder, kNoAnswer };

// The look runs on a thread of its own: a stalled network share would hold it for as long as it
// stalls, and that thread is then left to itself.
Look LookFor(const QString& path, int look_ms) {
  // The promise is shared, so the detached thread still has somewhere to set its value after this
  // call has returned; the future is read only when it answers within look_ms.
  auto result = std::make_shared<std::promise<Look>>();
  std::future<Look> answer = result->get_future();
  std::thread([result, path] {
    const QFileInfo file(path);
    // When the file is not there, its parent path is checked as well, which tells "no such file"
    // apart from "no such folder".
    if (file.isFile())
      result->set_value(Look::kFile);
    else
      result->set_value(QFileInfo(file.absolutePath()).isDir() ? Look::kNoFile : Look::kNoFolder);
  }).detach();
  if (answer.wait_for(std::chrono::milliseconds(look_ms)) != std::future_status::ready) return Look::kNoAnswer;
  return answer.get();
}

}  // namespace

QString ListedRecordingProblem(const QString& recfile, const QString& path, int look_ms) {
  // A row without a recording is no problem, and the empty string means there is nothing to
  // report.
  if (recfile.isEmpty()) return {};
  const QString name = QFileInfo(path).fileName();
  const QString folder = QFileInfo(path).absolutePath();
  switch (LookFor(path, look_ms)) {
    case Look::kFile:
      return {};
    case Look::kNoFile:
      return QStringLiteral("녹음 파일 %1 을(를) 찾을 수 없습니다.\n찾아본 곳: %2\n"
                            "다른 회선이나 자리에서 녹음한 통화라면, 모든 회선이 녹음하는 공유 폴더를 이 자리의 녹음 폴더로 "
                            "설정해 주세요.")
          .arg(name, folder);
    case Look::kNoFolder:
      return QStringLiteral("녹음 파일 %1 을(를) 찾을 수 없습니다.\n녹음 폴더 %2 이(가) 없습니다. "
                            "공유 폴더라면 연결(마운트)되어 있는지 확인해 주세요.")
          .arg(name, folder);
    case Look::kNoAnswer:
      return QStringLiteral("녹음 파일 %1 을(를) 열 수 없습니다.\n녹음 폴더 %2 이(가) 응답하지 않습니다. "
                            "네트워크 공유 폴더와 연결을 확인해 주세요.")
          .arg(name, folder);
  }
  return {};
}

bool PlayListedRecording(const PlaybackHooks& hooks, const AppSettings& settings, const QString& recfile,
                         QString* problem) {
  // Stopping needs both hooks; when either is missing, the main window's player is left as it is.
  if (hooks.IsOwnPlayerRunning && hooks.IsOwnPlayerRunning() && hooks.StopPlayback) hooks.StopPlayback();
  const QString path = ListedRecordingPath(hooks, settings, recfile);
  const QString why = ListedRecordingProblem(recfile, path);
  if (problem) *problem = why;
  // An empty RECFILE returns false with an empty problem, so the caller shows nothing.
  if (recfile.isEmpty() || !why.isEmpty()) return false;
  if (hooks.PlayInExternalPlayer)
    hooks.PlayInExternalPlayer(path);
  else
    DefaultPlayInExternalPlayer(settings, path);
  return true;
}
