#include "calllog/recording_playback.h"

#include "db/shared_statements.h"
#include "update/run_program.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool DefaultPlayInExternalPlayer(const AppSettings& settings, const QString& path) {
  if (settings.RECORD_WAVEOUT_DEVICEID < -1) return false;  // -1: the default output
  if (!QFileInfo(path).isFile()) return false;
  const QString player = settings.RECORD_WAVE_PLAYER.text();
  if (!player.isEmpty() && !FindProgram(player).isEmpty()) return RunProgram(player, path) != 0;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString ListedRecordingPath(const PlaybackHooks& hooks, const AppSettings& settings, const QString& recfile) {
  const QString folder =
      hooks.RecordingFolder ? hooks.RecordingFolder() : settings.RECORD_WAVEIN_RECORD_PATH.text();
  return RecordingFilePath(folder, recfile);
}

bool PlayListedRecording(const PlaybackHooks& hooks, const AppSettings& settings, const QString& recfile) {
  if (hooks.IsOwnPlayerRunning && hooks.IsOwnPlayerRunning() && hooks.StopPlayback) hooks.StopPlayback();
  const QString path = ListedRecordingPath(hooks, settings, recfile);
  if (recfile.isEmpty() || !QFileInfo(path).isFile()) return false;
  if (hooks.PlayInExternalPlayer)
    hooks.PlayInExternalPlayer(path);
  else
    DefaultPlayInExternalPlayer(settings, path);
  return true;
}
