#include "calllog/recording_playback.h"

#include "db/data_module.h"
#include "db/shared_statements.h"
#include "update/run_program.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool DefaultPlayInExternalPlayer(const QString& path) {
  if (HasDm() && Dm().app_settings.RECORD_WAVEOUT_DEVICEID < -1) return false;  // -1: the default output
  if (!QFileInfo(path).isFile()) return false;
  const QString player = HasDm() ? Dm().app_settings.RECORD_WAVE_PLAYER.text() : QString();
  if (!player.isEmpty() && !FindProgram(player).isEmpty()) return RunProgram(player, path) != 0;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString ListedRecordingPath(const PlaybackHooks& hooks, const QString& recfile) {
  QString folder;
  if (hooks.RecordingFolder)
    folder = hooks.RecordingFolder();
  else if (HasDm())
    folder = Dm().app_settings.RECORD_WAVEIN_RECORD_PATH.text();
  return RecordingFilePath(folder, recfile);
}

bool PlayListedRecording(const PlaybackHooks& hooks, const QString& recfile) {
  if (hooks.IsOwnPlayerRunning && hooks.IsOwnPlayerRunning() && hooks.StopPlayback) hooks.StopPlayback();
  const QString path = ListedRecordingPath(hooks, recfile);
  if (recfile.isEmpty() || !QFileInfo(path).isFile()) return false;
  if (hooks.PlayInExternalPlayer)
    hooks.PlayInExternalPlayer(path);
  else
    DefaultPlayInExternalPlayer(path);
  return true;
}
