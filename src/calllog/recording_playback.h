#pragma once
// Playing a listed call's recording. The recorder's own player belongs to the main window, which
// hands its hooks to every window that plays; a window opened on its own (or in a test) falls back
// to the defaults below, which follow the settings given.
//
//   PlaybackHooks hooks;  hooks.StopPlayback = [&] { recorder.StopPlayback(); };  ...
//   PlayListedRecording(hooks, dm.app_settings, "20261216101500_1.wav");

#include "config/app_settings.h"

#include <QString>

#include <functional>

struct PlaybackHooks {
  // True while the main window's own output device is started or paused.
  std::function<bool()> IsOwnPlayerRunning;
  std::function<void()> StopPlayback;
  // Hands a recording (full path, known to exist) to the outside player; default:
  // DefaultPlayInExternalPlayer.
  std::function<void(const QString& path)> PlayInExternalPlayer;
  // The recordings folder; default: RECORD_WAVEIN_RECORD_PATH of the settings.
  std::function<QString()> RecordingFolder;
};

// The outside player of the settings' RECORD_WAVE_PLAYER, started with the path as its one argument
// (no shell). When that program does not exist, the desktop's default player opens the file.
// Nothing happens while the settings name the system's default output device (id -1), as the
// recorder does, or for a file that does not exist. Returns false when nothing was started.
bool DefaultPlayInExternalPlayer(const AppSettings& settings, const QString& path);

// The path of a listed recording: the recordings folder of the hooks and the file-name part.
QString ListedRecordingPath(const PlaybackHooks& hooks, const AppSettings& settings, const QString& recfile);

// Every desk finds a call's recording the same way, whichever line or desk recorded it: RECFILE
// holds the file's name only (as older desks read it), looked for in this desk's recordings
// folder, which an office points at the one shared folder every line writes (README). A look at a
// share that does not answer is given up after `kRecordingLookMs`, leaving the window free.
inline constexpr int kRecordingLookMs = 2000;

// Why a listed recording cannot be played, in Korean, naming the file and where it was looked for;
// empty when the file is there (or the row has no recording).
QString ListedRecordingProblem(const QString& recfile, const QString& path, int look_ms = kRecordingLookMs);

// Stops the own player when it runs, then hands the recording to the outside player when the file
// exists. True when it was handed over; otherwise *problem (when given) says why, or stays empty for
// a row without a recording.
bool PlayListedRecording(const PlaybackHooks& hooks, const AppSettings& settings, const QString& recfile,
                         QString* problem = nullptr);
