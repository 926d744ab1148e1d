#pragma once
// TfrmTelDevice: the settings window. On four tabs the user chooses the sound devices, the capture
// format, the volumes, the recording folder and the player, the voice-activation levels and times,
// the maximum take length, the save format, the three field titles and the main window's size.
// It edits `settings`, a working copy the caller fills before showing and reads back when Result()
// is 1. The device choices (on Ok) and the capture format (as soon as it is chosen, kept even when
// the dialog is cancelled) go to the live devices directly.

#include "config/app_settings.h"
#include "recorder/audio_format.h"
#include "settingsui/device_names.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class LedDisplay;
class LevelBar;
class LevelScale;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class Recorder;
class SkinSlider;
class WaveInput;
class WaveOutput;
class WindowSizePicture;

class TfrmTelDevice : public QDialog {
  Q_OBJECT

 public:
  // Modal choosers; tests replace them. An empty result means the user cancelled.
  using FormatChooserFn = std::function<std::optional<AudioFormat>(QWidget* parent, const QString& caption, const AudioFormat& initial)>;
  using FolderChooserFn = std::function<QString(QWidget* parent, const QString& title, const QString& start_folder)>;
  using FileChooserFn = std::function<QString(QWidget* parent, const QString& title, const QString& start_file, const QString& filter)>;

  TfrmTelDevice(WaveInput& input, WaveOutput& output, DeviceNames input_names, DeviceNames output_names,
                QWidget* parent = nullptr);

  AppSettings settings;  // the working copy
  std::int32_t is_autostart = 1;  // the office profile's, shown as cbAutostart
  // 0 when created, 1 once rsbOkClick stored the controls into the working copy.
  int Result() const { return result_; }

  FormatChooserFn mmAcm;
  FolderChooserFn chooseFolder;
  FileChooserFn choosePlayer;

  // Handlers, named after their components. FormShow runs at the first show.
  void FormShow();
  void cmdFormat_selectClick();
  void mmsSound_baseChange(int position);
  void mmsSound_end_baseChange(int position);
  void rsbLeftClick();
  void rsbRightClick();
  void mmlSensitivyChange();
  void sbDownpathClick();
  void sbPlayerClick();
  void rsbOkClick();
  void rsbCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildAudioInTab();
  QWidget* BuildAudioOutTab();
  QWidget* BuildSoundTab();
  QWidget* BuildEtcTab();
  void NameControls();
  void ShowFormatInfo();
  static void FillDeviceList(QComboBox* list, const DeviceNames& names, int device_id);
  // Checks what the user typed; false after telling the user what is wrong.
  bool CheckInput();

  WaveInput& input_;
  WaveOutput& output_;
  DeviceNames input_names_;
  DeviceNames output_names_;
  int result_ = 0;
  bool shown_ = false;
  bool start_detached_ = false;  // the change handler of mmsSound_base is detached
  bool end_detached_ = false;    // the change handler of mmsSound_end_base is detached

  QTabWidget* pcConfig = nullptr;
  QPushButton* rsbOk = nullptr;
  QPushButton* rsbCancel = nullptr;
  // tsAudioin
  QComboBox* cbMiccombo = nullptr;
  QLabel* pnFormat_info = nullptr;
  QPushButton* cmdFormat_select = nullptr;
  SkinSlider* mmVolume_mic = nullptr;
  SkinSlider* mmVolume_speek = nullptr;
  QCheckBox* cbAuto_edit = nullptr;
  QCheckBox* cbLine_signals = nullptr;
  QLineEdit* edOutside_prefix = nullptr;
  // tsAudioout
  QComboBox* cbSpeekcombo = nullptr;
  // tsSound
  QLabel* labRecordfile_dir_path = nullptr;
  QPushButton* sbDownpath = nullptr;
  QLabel* labPlayer = nullptr;
  QPushButton* sbPlayer = nullptr;
  LevelScale* mmLebelscale = nullptr;
  LevelBar* mmlVolume_base = nullptr;
  LedDisplay* mmlSensitivy = nullptr;
  QToolButton* rsbLeft = nullptr;
  QToolButton* rsbRight = nullptr;
  SkinSlider* mmsSound_base = nullptr;
  LedDisplay* mmlSound_base = nullptr;
  SkinSlider* mmsSound_end_base = nullptr;
  LedDisplay* mmlSound_end_base = nullptr;
  QComboBox* cbStart_times = nullptr;
  QComboBox* cbEnd_times = nullptr;
  QCheckBox* cbAuto_recording = nullptr;
  QComboBox* cbStop_time = nullptr;
  QGroupBox* rbSave_format = nullptr;
  QButtonGroup* save_format_items_ = nullptr;
  // tsEtc
  QLineEdit* edFname[3] = {};
  QRadioButton* rbFormsize_base = nullptr;
  QRadioButton* rbFormsize_full = nullptr;
  QCheckBox* cbAutostart = nullptr;
};

// Runs the settings window modally on the recorder's live devices and the live device lists.
// `settings` takes the working copy when the user confirmed (true); otherwise it is unchanged.
// is_autostart (when given) is shown on the "기타" tab and set when the user confirms.
bool RunTelDeviceDialog(QWidget* owner, Recorder& recorder, AppSettings& settings, std::int32_t* is_autostart = nullptr);
