/*
 * Builds and runs the recorder's settings dialog: capture and playback devices, capture format,
 * volumes, voice-activation thresholds and times, save format, field titles and window size.
 * RunTelDeviceDialog copies the caller's AppSettings and autostart flag into the dialog, FormShow
 * loads them into the widgets on the first show, and rsbOkClick validates with CheckInput, applies
 * the chosen devices to the live WaveInput and WaveOutput, writes the widgets back into the
 * dialog's copy and sets result_ to 1. Only that result makes RunTelDeviceDialog copy the settings
 * back. A capture format picked with cmdFormat_select, however, goes to the input device at once
 * and stays even when the dialog is cancelled. The two threshold sliders stay ordered through a
 * pair of reentrancy flags.
 */
#include "settingsui/tel_device_window.h"

#include "config/cp949.h"
#include "recorder/recorder.h"
#include "recorder/wave_devices.h"
#include "settingsui/format_chooser.h"
#include "settingsui/format_description.h"
#include "settingsui/level_rules.h"
#include "settingsui/text_bytes.h"
#include "settingsui/time_texts.h"
#include "settingsui/window_size_picture.h"
#include "skin/led_display.h"
#include "skin/level_bar.h"
#include "skin/level_scale.h"
#include "skin/skin_paint.h"
#include "skin/skin_slider.h"
#include "uikit/message_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kVolumeMax = 32768;
// The title of every warning box this dialog shows.
const QString kCaption = QStringLiteral("확인");

// Names a widget and hands it back with its own type, so creating and naming fit in one
// expression; several of these names are later looked up with findChild.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent) {
  return Named(new QLabel(text, parent), name);
}

// The box is editable so the user can type a value that is not offered; NoInsert keeps typed text
// out of the item list, and the typed text is read back through currentText() and checked in
// CheckInput.
QComboBox* EditableList(const QStringList& items, const char* name, QWidget* parent) {
  auto* box = Named(new QComboBox(parent), name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  box->setFixedWidth(64);
  return box;
}

LedDisplay* LedNumber(const char* name, int minimum, int maximum, QWidget* parent) {
  auto* led = Named(new LedDisplay(parent), name);
  led->setRange(minimum, maximum);
  led->setDigitCount(3);
  led->setFixedSize(48, 22);
  return led;
}

// An empty start folder falls back to the home directory; a cancelled dialog returns an empty
// string.
QString DefaultFolderChooser(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start.isEmpty() ? QDir::homePath() : start);
}

// Returns an empty string when the user cancels.
QString DefaultFileChooser(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, start, filter);
}

}  // namespace

// mmAcm, chooseFolder and choosePlayer start as the real dialogs and can be replaced; each handler
// does nothing when its function is empty. input_ and output_ are references, so the devices must
// outlive the dialog.
TfrmTelDevice::TfrmTelDevice(WaveInput& input, WaveOutput& output, DeviceNames input_names, DeviceNames output_names,
                             QWidget* parent)
    : QDialog(parent),
      mmAcm(ChooseFormat),
      chooseFolder(DefaultFolderChooser),
      choosePlayer(DefaultFileChooser),
      input_(input),
      output_(output),
      input_names_(std::move(input_names)),
      output_names_(std::move(output_names)) {
  setObjectName(QStringLiteral("TfrmTelDevice"));
  setWindowTitle(QStringLiteral("환경 설정"));
  QFont font;
  font.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic")});
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(625, 530);

  pcConfig = Named(new QTabWidget(this), "pcConfig");
  pcConfig->setStyleSheet(QStringLiteral("QTabBar::tab { height: 20px; width: 100px; }"));
  pcConfig->addTab(BuildAudioInTab(), QStringLiteral("입력 장치"));
  pcConfig->addTab(BuildAudioOutTab(), QStringLiteral("출력 장치"));
  pcConfig->addTab(BuildSoundTab(), QStringLiteral("녹음"));
  pcConfig->addTab(BuildEtcTab(), QStringLiteral("기타"));
  pcConfig->setCurrentIndex(0);
  // This has to run after all four tabs are built, since it reads controls from every tab and
  // finds field labels by object name.
  NameControls();

  rsbOk = Named(new QPushButton(QStringLiteral("적용"), this), "rsbOk");
  rsbCancel = Named(new QPushButton(QStringLiteral("취소"), this), "rsbCancel");
  // With neither button default nor auto-default, pressing Enter in the dialog does not apply or
  // cancel it.
  for (QPushButton* b : {rsbOk, rsbCancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFixedWidth(90);
  }
  connect(rsbOk, &QPushButton::clicked, this, &TfrmTelDevice::rsbOkClick);
  connect(rsbCancel, &QPushButton::clicked, this, &TfrmTelDevice::rsbCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(rsbOk);
  buttons->addWidget(rsbCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(pcConfig, 1);
  layout->addLayout(buttons);
}

QWidget* TfrmTelDevice::BuildAudioInTab() {
  auto* tab = Named(new QWidget, "tsAudioin");
  auto* group = Named(new QGroupBox(QStringLiteral("입력 장치 선택 "), tab), "GroupBox2");
  cbMiccombo = Named(new QComboBox(group), "cbMiccombo");
  // The placeholder is visible while FillDeviceList leaves the list empty and the current index at
  // -1.
  cbMiccombo->setPlaceholderText(QStringLiteral("입력 장치를 찾을 수 없습니다."));  // shown while the list is empty
  pnFormat_info = Named(new QLabel(group), "pnFormat_info");
  pnFormat_info->setFrameShape(QFrame::Panel);
  pnFormat_info->setFrameShadow(QFrame::Sunken);
  pnFormat_info->setMinimumHeight(24);
  cmdFormat_select = Named(new QPushButton(QStringLiteral("음성 포멧 선택"), group), "cmdFormat_select");
  cmdFormat_select->setAutoDefault(false);
  connect(cmdFormat_select, &QPushButton::clicked, this, &TfrmTelDevice::cmdFormat_selectClick);
  auto* format_row = new QHBoxLayout;
  format_row->addWidget(pnFormat_info, 1);
  format_row->addWidget(cmdFormat_select);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(NamedLabel(QStringLiteral("사운드 입력 장치를 선택해 주세요."), "Label1", group));
  group_layout->addWidget(cbMiccombo);
  group_layout->addLayout(format_row);

  auto* volumes = new QGridLayout;
  volumes->addWidget(NamedLabel(QStringLiteral("마이크/입력 볼륨"), "Label17", tab), 0, 0, Qt::AlignHCenter);
  volumes->addWidget(NamedLabel(QStringLiteral("스피커/출력 볼륨"), "Label18", tab), 0, 1, Qt::AlignHCenter);
  mmVolume_mic = Named(new SkinSlider(Qt::Vertical, tab), "mmVolume_mic");
  mmVolume_speek = Named(new SkinSlider(Qt::Vertical, tab), "mmVolume_speek");
  for (SkinSlider* s : {mmVolume_mic, mmVolume_speek}) {
    // Both volume sliders share one range and step by 1024 per page; their values are stored as-is
    // in wavein_volume and waveout_volume.
    s->setRange(0, kVolumeMax);
    s->setPageStep(1024);
    s->setMinimumHeight(180);
  }
  volumes->addWidget(mmVolume_mic, 1, 0, Qt::AlignHCenter);
  volumes->addWidget(mmVolume_speek, 1, 1, Qt::AlignHCenter);

  cbAuto_edit = Named(new QCheckBox(QStringLiteral("녹음파일 생성 후 고객정보 입력창 자동 팝업"), tab), "cbAuto_edit");

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(group);
  layout->addLayout(volumes, 1);
  layout->addWidget(cbAuto_edit);
  return tab;
}

QWidget* TfrmTelDevice::BuildAudioOutTab() {
  auto* tab = Named(new QWidget, "tsAudioout");
  auto* group = Named(new QGroupBox(QStringLiteral("출력 장치 선택 "), tab), "GroupBox1");
  cbSpeekcombo = Named(new QComboBox(group), "cbSpeekcombo");
  cbSpeekcombo->setPlaceholderText(QStringLiteral("출력 장치를 찾을 수 없습니다."));  // shown while the list is empty
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(NamedLabel(QStringLiteral("사운드 출력을 위한 장치를 선택해 주세요!"), "Label2", group));
  group_layout->addWidget(cbSpeekcombo);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(group);
  layout->addStretch(1);
  return tab;
}

QWidget* TfrmTelDevice::BuildSoundTab() {
  auto* tab = Named(new QWidget, "tsSound");
  auto* layout = new QVBoxLayout(tab);
  layout->setSpacing(5);

  // Recording folder and player.
  auto* paths = new QGridLayout;
  // These labels hold the folder and player paths; they are set only from settings or the pickers,
  // and are selectable so the text can be copied.
  labRecordfile_dir_path = Named(new QLabel(tab), "labRecordfile_dir_path");
  labPlayer = Named(new QLabel(tab), "labPlayer");
  for (QLabel* l : {labRecordfile_dir_path, labPlayer}) {
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(420);
  }
  sbDownpath = Named(new QPushButton(QStringLiteral("선택"), tab), "sbDownpath");
  sbPlayer = Named(new QPushButton(QStringLiteral("선택"), tab), "sbPlayer");
  for (QPushButton* b : {sbDownpath, sbPlayer}) {
    b->setAutoDefault(false);
    b->setFixedWidth(50);
  }
  connect(sbDownpath, &QPushButton::clicked, this, &TfrmTelDevice::sbDownpathClick);
  connect(sbPlayer, &QPushButton::clicked, this, &TfrmTelDevice::sbPlayerClick);
  paths->addWidget(NamedLabel(QStringLiteral("저장 폴더"), "Label12", tab), 0, 0);
  paths->addWidget(labRecordfile_dir_path, 0, 1);
  paths->addWidget(sbDownpath, 0, 2);
  paths->addWidget(NamedLabel(QStringLiteral("플레이어"), "Label13", tab), 1, 0);
  paths->addWidget(labPlayer, 1, 1);
  paths->addWidget(sbPlayer, 1, 2);
  paths->setColumnStretch(1, 1);
  layout->addLayout(paths);

  layout->addWidget(NamedLabel(
      QStringLiteral("자동 녹음의 시작과 종료를 결정 짓는 기준 음을 선택합니다. ( 기본 -35db )"), "Label5", tab));

  // Level scale with its sensitivity, and the bar of the threshold last moved.
  mmLebelscale = Named(new LevelScale(Qt::Horizontal, tab), "mmLebelscale");
  mmLebelscale->setTickCount(11);
  mmLebelscale->setMinimumSize(300, 26);
  // The bar's 0..100 range matches BarValue, which halves a threshold of 0..200.
  mmlVolume_base = Named(new LevelBar(Qt::Horizontal, tab), "mmlVolume_base");
  mmlVolume_base->setMaximum(100);
  // The LED's range is the same -50..100 that SensitivityLeft and SensitivityRight clamp to.
  mmlSensitivy = LedNumber("mmlSensitivy", level_rules::kSensitivityMin, level_rules::kSensitivityMax, tab);
  rsbLeft = Named(new QToolButton(tab), "rsbLeft");
  rsbLeft->setArrowType(Qt::LeftArrow);
  rsbRight = Named(new QToolButton(tab), "rsbRight");
  rsbRight->setArrowType(Qt::RightArrow);
  connect(rsbLeft, &QToolButton::clicked, this, &TfrmTelDevice::rsbLeftClick);
  connect(rsbRight, &QToolButton::clicked, this, &TfrmTelDevice::rsbRightClick);
  // The scale is drawn for the skin's dark face, as beside the spectrum of the main window.
  auto* meter = Named(new QWidget(tab), "pnMeter");
  meter->setAutoFillBackground(true);
  QPalette dark = meter->palette();
  dark.setColor(QPalette::Window, skin::kLedBackground);
  meter->setPalette(dark);
  auto* meter_layout = new QVBoxLayout(meter);
  meter_layout->setContentsMargins(4, 2, 4, 4);
  meter_layout->setSpacing(2);
  meter_layout->addWidget(mmLebelscale);
  meter_layout->addWidget(mmlVolume_base);
  auto* scale = new QGridLayout;
  scale->addWidget(meter, 0, 0, 2, 1);
  auto* sensitivity = new QHBoxLayout;
  sensitivity->addWidget(rsbLeft);
  sensitivity->addWidget(mmlSensitivy);
  sensitivity->addWidget(rsbRight);
  scale->addLayout(sensitivity, 0, 1, 2, 1, Qt::AlignVCenter);
  scale->setColumnStretch(0, 1);
  layout->addLayout(scale);

  // Start and end thresholds.
  mmsSound_base = Named(new SkinSlider(Qt::Horizontal, tab), "mmsSound_base");
  mmsSound_end_base = Named(new SkinSlider(Qt::Horizontal, tab), "mmsSound_end_base");
  for (SkinSlider* s : {mmsSound_base, mmsSound_end_base}) {
    s->setRange(0, level_rules::kThresholdMax);
    s->setPageStep(10);
  }
  mmlSound_base = LedNumber("mmlSound_base", 0, level_rules::kThresholdMax, tab);
  mmlSound_end_base = LedNumber("mmlSound_end_base", 0, level_rules::kThresholdMax, tab);
  // valueChanged fires for setValue calls in code as well as for user drags, which is why each
  // handler guards against being re-entered from the other.
  connect(mmsSound_base, &QAbstractSlider::valueChanged, this, &TfrmTelDevice::mmsSound_baseChange);
  connect(mmsSound_end_base, &QAbstractSlider::valueChanged, this, &TfrmTelDevice::mmsSound_end_baseChange);
  // A change in any of the three LEDs re-reads mmlSensitivy and passes it to the scale; the two
  // threshold LEDs only cause that value to be applied again.
  for (LedDisplay* led : {mmlSensitivy, mmlSound_base, mmlSound_end_base}) {
    connect(led, &LedDisplay::valueChanged, this, &TfrmTelDevice::mmlSensitivyChange);
  }
  auto* thresholds = new QGridLayout;
  thresholds->addWidget(NamedLabel(QStringLiteral("시작"), "Label14", tab), 0, 0);
  thresholds->addWidget(mmsSound_base, 0, 1);
  thresholds->addWidget(mmlSound_base, 0, 2);
  thresholds->addWidget(NamedLabel(QStringLiteral("%"), "labSound_base", tab), 0, 3);
  thresholds->addWidget(NamedLabel(QStringLiteral("종료"), "Label15", tab), 1, 0);
  thresholds->addWidget(mmsSound_end_base, 1, 1);
  thresholds->addWidget(mmlSound_end_base, 1, 2);
  thresholds->addWidget(NamedLabel(QStringLiteral("%"), "Label16", tab), 1, 3);
  thresholds->setColumnStretch(1, 1);
  layout->addLayout(thresholds);

  // Start and end times.
  cbStart_times = EditableList(time_texts::StartTimeChoices(), "cbStart_times", tab);
  cbEnd_times = EditableList(time_texts::EndTimeChoices(), "cbEnd_times", tab);
  auto* times = new QGridLayout;
  times->addWidget(NamedLabel(QStringLiteral("수신 음이 기준음 보다 높게"), "Label6", tab), 0, 0);
  times->addWidget(cbStart_times, 0, 1);
  times->addWidget(NamedLabel(QStringLiteral("초 이상 연속될 경우 녹음 시작함 ( 기본: 1 )"), "Label7", tab), 0, 2);
  times->addWidget(NamedLabel(QStringLiteral("수신 음이 기준음 보다 낮게"), "Label8", tab), 1, 0);
  times->addWidget(cbEnd_times, 1, 1);
  times->addWidget(NamedLabel(QStringLiteral("초 이하 연속될 경우 녹음 종료함 ( 기본 : 7 )"), "Label9", tab), 1, 2);
  times->setColumnStretch(2, 1);
  layout->addLayout(times);

  cbAuto_recording = Named(new QCheckBox(QStringLiteral("수신음 확인시 자동 녹음"), tab), "cbAuto_recording");
  layout->addWidget(cbAuto_recording);
  cbLine_signals = Named(new QCheckBox(QStringLiteral("전화선에서 발신번호와 다이얼 번호 읽기"), tab), "cbLine_signals");
  layout->addWidget(cbLine_signals);
  {
    auto* row = new QHBoxLayout;
    QLabel* label = NamedLabel(QStringLiteral("교환기 외부 회선 번호 (예: 9, 번호 앞에서 뺌)"), "labOutside_prefix", tab);
    edOutside_prefix = Named(new QLineEdit(tab), "edOutside_prefix");
    edOutside_prefix->setMaxLength(7);
    // The validator accepts up to seven digits, including none, so the prefix may be left empty.
    edOutside_prefix->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), edOutside_prefix));
    edOutside_prefix->setAccessibleName(QStringLiteral("교환기 외부 회선 번호"));
    edOutside_prefix->setMaximumWidth(80);
    label->setBuddy(edOutside_prefix);
    row->addWidget(label);
    row->addWidget(edOutside_prefix);
    row->addStretch(1);
    layout->addLayout(row);
  }

  // Maximum take length and save format, side by side.
  auto* stop_group = Named(new QGroupBox(QStringLiteral("최대 녹음 시간 (분)"), tab), "GroupBox6");
  cbStop_time = EditableList(time_texts::StopTimeChoices(), "cbStop_time", stop_group);
  auto* stop_layout = new QHBoxLayout(stop_group);
  stop_layout->addWidget(NamedLabel(QStringLiteral("녹음이"), "Label10", stop_group));
  stop_layout->addWidget(cbStop_time);
  stop_layout->addWidget(NamedLabel(QStringLiteral("분 이상 지속되면 녹음 종료"), "Label11", stop_group));
  stop_layout->addStretch(1);

  rbSave_format = Named(new QGroupBox(QStringLiteral("저장 포맷"), tab), "rbSave_format");
  // Button ids 0 and 1 are the stored RECORD_WAVEOUT_RECORD_FORMAT values; FormShow checks a
  // button by id and rsbOkClick stores checkedId().
  save_format_items_ = new QButtonGroup(rbSave_format);
  auto* format_layout = new QVBoxLayout(rbSave_format);
  const QString items[2] = {QStringLiteral("일반 녹음"), QStringLiteral("압축 녹음 ( 1/10 Size )")};
  for (int i = 0; i < 2; ++i) {
    auto* item = new QRadioButton(items[i], rbSave_format);
    item->setObjectName(QStringLiteral("rbSave_format%1").arg(i));
    save_format_items_->addButton(item, i);
    format_layout->addWidget(item);
  }
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(stop_group, 1);
  bottom->addWidget(rbSave_format, 1);
  layout->addLayout(bottom);
  layout->addStretch(1);
  return tab;
}

QWidget* TfrmTelDevice::BuildEtcTab() {
  auto* tab = Named(new QWidget, "tsEtc");
  auto* group = Named(new QGroupBox(QStringLiteral("필드명"), tab), "GroupBox3");
  auto* grid = new QGridLayout(group);
  // These object names are used again by NameControls to attach each label to its field.
  const char* label_names[3] = {"labGubun1", "Label3", "Label4"};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(NamedLabel(QStringLiteral("필드명 %1").arg(i + 1), label_names[i], group), i, 0);
    edFname[i] = new QLineEdit(group);
    edFname[i]->setObjectName(QStringLiteral("edFname%1").arg(i + 1));
    // The dialog filters each title field's keys so Enter moves focus on (see eventFilter).
    edFname[i]->installEventFilter(this);
    grid->addWidget(edFname[i], i, 1);
  }
  setTabOrder(edFname[0], edFname[1]);
  setTabOrder(edFname[1], edFname[2]);

  rbFormsize_base = Named(new QRadioButton(QStringLiteral("기본 화면"), tab), "rbFormsize_base");
  rbFormsize_full = Named(new QRadioButton(QStringLiteral("전체 화면"), tab), "rbFormsize_full");
  auto* base_picture = Named(new WindowSizePicture(false, tab), "imgFormsize_base");
  auto* full_picture = Named(new WindowSizePicture(true, tab), "imgFormsize_full");
  // Clicking a picture checks its radio button; the radio button is the connection's context, so
  // the connection goes away with it.
  connect(base_picture, &WindowSizePicture::clicked, rbFormsize_base, [this] { rbFormsize_base->setChecked(true); });
  connect(full_picture, &WindowSizePicture::clicked, rbFormsize_full, [this] { rbFormsize_full->setChecked(true); });
  auto* sizes = new QGridLayout;
  sizes->addWidget(rbFormsize_base, 0, 0, Qt::AlignHCenter);
  sizes->addWidget(rbFormsize_full, 0, 1, Qt::AlignHCenter);
  sizes->addWidget(base_picture, 1, 0, Qt::AlignHCenter | Qt::AlignTop);
  sizes->addWidget(full_picture, 1, 1, Qt::AlignHCenter | Qt::AlignTop);

  // Not a setting of the recorder: the office profile's is_autostart, kept by the caller.
  cbAutostart = Named(new QCheckBox(QStringLiteral("로그인 시 자동 실행"), tab), "cbAutostart");

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(group);
  layout->addLayout(sizes, 1);
  layout->addWidget(cbAutostart);
  return tab;
}

// ---------------------------------------------------------------- showing

void TfrmTelDevice::showEvent(QShowEvent* event) {
  // Settings are loaded only on the first show, so showing the dialog again does not overwrite
  // what the user has edited; settings and is_autostart must be set before that first show.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmTelDevice::FormShow() {
  const AppSettings& s = settings;
  labRecordfile_dir_path->setText(s.RECORD_WAVEIN_RECORD_PATH.text());
  labPlayer->setText(s.RECORD_WAVE_PLAYER.text());
  cbAuto_edit->setChecked(s.member_auto_edit != 0);
  cbAuto_recording->setChecked(s.sound_auto_recording != 0);
  cbLine_signals->setChecked(s.line_signal_reading != 0);
  edOutside_prefix->setText(s.line_outside_prefix.text());
  // button() returns null for an id that is not in the group, so a stored value other than 0 or 1
  // leaves both save-format buttons unchecked.
  if (QAbstractButton* item = save_format_items_->button(s.RECORD_WAVEOUT_RECORD_FORMAT)) item->setChecked(true);
  cbStart_times->setEditText(time_texts::StartTimeText(s.sound_level_starttimes));
  cbEnd_times->setEditText(time_texts::EndTimeText(s.sound_level_endtimes));
  cbStop_time->setEditText(time_texts::StopTimeText(s.sound_level_stoptimes));

  mmlSensitivy->setValue(s.SOUND_LIMIT_SENSITIVY);

  // Each setValue here runs the slider handlers. Example: stored start 50 and end 80, with both
  // sliders at 0: setting start to 50 leaves end at 0, then setting end to 80 raises start to 80,
  // so an end stored above the start shows both at the end level.
  mmsSound_base->setValue(s.sound_level_base);
  mmlVolume_base->setLevel(level_rules::BarValue(mmsSound_base->value()));
  mmVolume_mic->setValue(s.wavein_volume);
  mmVolume_speek->setValue(s.waveout_volume);
  // When this changes the slider's value, its handler also moves the bar to half the end level,
  // replacing the value set above.
  mmsSound_end_base->setValue(s.sound_level_end_base);

  // Called directly because the LED emits no valueChanged when the stored sensitivity equals the
  // value it already had, and the scale would then keep its own value.
  mmlSensitivyChange();

  for (int i = 0; i < 3; ++i) edFname[i]->setText(s.field_titles[static_cast<std::size_t>(i)].text());
  // Only 1 selects full screen; every other stored value selects the base size.
  rbFormsize_full->setChecked(s.FORM_FULL_SIZE == 1);
  rbFormsize_base->setChecked(s.FORM_FULL_SIZE != 1);
  cbAutostart->setChecked(is_autostart != 0);

  // The current devices come from the live input and output objects, not from the settings copy.
  FillDeviceList(cbMiccombo, input_names_, input_.DeviceID());
  FillDeviceList(cbSpeekcombo, output_names_, output_.DeviceID());

  ShowFormatInfo();
}

// An empty name list leaves the box empty with current index -1, which rsbOkClick turns into
// device -1 through DeviceOf.
void TfrmTelDevice::FillDeviceList(QComboBox* list, const DeviceNames& names, int device_id) {
  list->clear();
  list->addItems(names.Items());
  if (list->count() == 0) return;
  // A device that is not in the list now (unplugged, or none usable) shows the default device.
  const int index = names.IndexOf(device_id);
  // Example with two devices: device 1 gives item 2; device 5 gives -1 from IndexOf, and item 0,
  // the default device, is shown.
  list->setCurrentIndex(index >= 0 ? index : 0);
}

void TfrmTelDevice::ShowFormatInfo() { pnFormat_info->setText(format_description::Describe(input_.PWaveFormat())); }

// ---------------------------------------------------------------- handlers

void TfrmTelDevice::cmdFormat_selectClick() {
  // The chooser opens on the input's current format and returns empty on cancel, which changes
  // nothing.
  if (!mmAcm) return;
  const std::optional<AudioFormat> chosen = mmAcm(this, QStringLiteral("음성 포맷 선택 ..."), input_.PWaveFormat());
  if (!chosen) return;
  // The format can change only on a closed device; closing a running one completes a take in
  // progress through the recorder's own stop handling.
  if (input_.Opened()) input_.Close();
  input_.SetWaveFormat(*chosen);
  ShowFormatInfo();
}

void TfrmTelDevice::mmsSound_baseChange(int position) {
  // Moving the start may move the end slider; end_detached_ makes the end handler return at once,
  // so it cannot push the start back or redraw the bar, and the end LED is set here instead.
  // Example: start moved to 40 with end at 70 sets end to 40, both LEDs to 40 and the bar to 20.
  if (start_detached_) return;
  end_detached_ = true;
  mmlVolume_base->setLevel(level_rules::BarValue(position));
  mmlSound_base->setValue(position);
  const int end = level_rules::EndAfterStartMoved(position, mmsSound_end_base->value());
  if (end != mmsSound_end_base->value()) {
    mmsSound_end_base->setValue(end);
    mmlSound_end_base->setValue(end);
  }
  end_detached_ = false;
}

// The mirror of the start handler: start_detached_ stops the echo. Example: end moved to 120 with
// start at 100 raises start to 120 and shows 60 on the bar.
void TfrmTelDevice::mmsSound_end_baseChange(int position) {
  if (end_detached_) return;
  start_detached_ = true;
  mmlVolume_base->setLevel(level_rules::BarValue(position));
  mmlSound_end_base->setValue(position);
  const int start = level_rules::StartAfterEndMoved(mmsSound_base->value(), position);
  if (start != mmsSound_base->value()) {
    mmsSound_base->setValue(start);
    mmlSound_base->setValue(start);
  }
  start_detached_ = false;
}

// Example: -48 becomes -50 rather than -53.
void TfrmTelDevice::rsbLeftClick() { mmlSensitivy->setValue(level_rules::SensitivityLeft(mmlSensitivy->value())); }

// Example: -30 becomes -25; at -25 and above the button has no effect.
void TfrmTelDevice::rsbRightClick() { mmlSensitivy->setValue(level_rules::SensitivityRight(mmlSensitivy->value())); }

void TfrmTelDevice::mmlSensitivyChange() { mmLebelscale->setSensitivity(mmlSensitivy->value()); }

void TfrmTelDevice::sbDownpathClick() {
  if (!chooseFolder) return;
  // The picker starts at the folder now shown; the default picker falls back to the home folder
  // when that is empty.
  const QString chosen = chooseFolder(this, QStringLiteral("녹취 자료 폴더 선택"), labRecordfile_dir_path->text());
  if (chosen.isEmpty()) return;
  // Check reports a path over kPathBytes through an empty bytes value and an error text; the label
  // then keeps its previous path.
  const text_bytes::Checked checked = text_bytes::Check(QStringLiteral("저장 폴더"), chosen, text_bytes::kPathBytes);
  if (!checked.bytes) {
    message_box::Warn(this, kCaption, checked.error);
    return;
  }
  labRecordfile_dir_path->setText(chosen);
}

void TfrmTelDevice::sbPlayerClick() {
  if (!choosePlayer) return;
  const QString current = labPlayer->text();
  const QFileInfo info(current);
  // The file dialog opens on the current player only when it names an existing file; otherwise it
  // opens in the home folder.
  const QString start = !current.isEmpty() && info.isFile() ? current : QDir::homePath();
  // Programs on Linux have no ".exe": every file is offered.
  const QString chosen = choosePlayer(this, QStringLiteral("사운드 플레이어 선택"), start, QStringLiteral("사운드 플레이어 (*)"));
  if (chosen.isEmpty()) return;
  const text_bytes::Checked checked = text_bytes::Check(QStringLiteral("플레이어"), chosen, text_bytes::kPathBytes);
  if (!checked.bytes) {
    message_box::Warn(this, kCaption, checked.error);
    return;
  }
  // The path keeps its letter case: on Linux another case names another file.
  labPlayer->setText(chosen);
}

bool TfrmTelDevice::CheckInput() {
  // Checks run in order: field titles, then paths, then times; the first failure switches to its
  // tab, warns and returns false, so rsbOkClick changes nothing.
  for (int i = 0; i < 3; ++i) {
    const text_bytes::Checked checked =
        text_bytes::Check(QStringLiteral("필드명 %1").arg(i + 1), edFname[i]->text(), text_bytes::kFieldTitleBytes);
    if (!checked.bytes) {
      // The tab is found by the object name given in BuildEtcTab.
      pcConfig->setCurrentWidget(findChild<QWidget*>(QStringLiteral("tsEtc")));
      message_box::Warn(this, kCaption, checked.error);
      edFname[i]->setFocus();
      edFname[i]->selectAll();
      return false;
    }
  }
  // The labels can hold paths loaded from settings rather than picked here, so both are checked
  // again before saving.
  for (const auto& [label, text] : {std::pair{labRecordfile_dir_path, QStringLiteral("저장 폴더")},
                                    std::pair{labPlayer, QStringLiteral("플레이어")}}) {
    const text_bytes::Checked checked = text_bytes::Check(text, label->text(), text_bytes::kPathBytes);
    if (!checked.bytes) {
      pcConfig->setCurrentWidget(findChild<QWidget*>(QStringLiteral("tsSound")));
      message_box::Warn(this, kCaption, checked.error);
      return false;
    }
  }
  // All three time texts are checked up front; the loop reports only the first problem, in the
  // order start, end, stop.
  const std::optional<QString> problems[3] = {
      time_texts::CheckSeconds(QStringLiteral("녹음 시작 시간"), time_texts::LeadingNumber(cbStart_times->currentText())),
      time_texts::CheckSeconds(QStringLiteral("녹음 종료 시간"), time_texts::LeadingNumber(cbEnd_times->currentText())),
      time_texts::CheckMinutes(QStringLiteral("최대 녹음 시간"), time_texts::LeadingInteger(cbStop_time->currentText())),
  };
  QComboBox* boxes[3] = {cbStart_times, cbEnd_times, cbStop_time};
  for (int i = 0; i < 3; ++i) {
    if (!problems[i]) continue;
    pcConfig->setCurrentWidget(findChild<QWidget*>(QStringLiteral("tsSound")));
    message_box::Warn(this, kCaption, *problems[i]);
    boxes[i]->setFocus();
    return false;
  }
  return true;
}

// Validation comes first, so a rejected input leaves the devices and settings untouched.
void TfrmTelDevice::rsbOkClick() {
  if (!CheckInput()) return;

  // With an empty list (no device) the default device is set, never an invalid number.
  input_.Close();
  // Example: item 0 gives device -1, item 2 gives device 1, and an empty list (index -1) also
  // gives -1.
  input_.SetDeviceID(DeviceNames::DeviceOf(cbMiccombo->currentIndex()));
  output_.Close();
  output_.SetDeviceID(DeviceNames::DeviceOf(cbSpeekcombo->currentIndex()));

  AppSettings& s = settings;
  s.RECORD_WAVEIN_DEVICEID = input_.DeviceID();
  // The device names are read back from the devices after their numbers are set, so they match the
  // stored ids.
  s.RECORD_WAVEIN_DEVICENAME = cp949::FromQStringLossy(input_.ProductName());
  s.RECORD_WAVEOUT_DEVICEID = output_.DeviceID();
  s.RECORD_WAVEOUT_DEVICENAME = cp949::FromQStringLossy(output_.ProductName());
  // checkedId() is -1 when no button is checked, and the stored format is then kept.
  if (save_format_items_->checkedId() >= 0) s.RECORD_WAVEOUT_RECORD_FORMAT = save_format_items_->checkedId();
  s.RECORD_WAVEIN_RECORD_PATH.SetText(labRecordfile_dir_path->text());
  s.RECORD_WAVE_PLAYER.SetText(labPlayer->text());
  s.member_auto_edit = cbAuto_edit->isChecked() ? 1 : 0;
  s.sound_auto_recording = cbAuto_recording->isChecked() ? 1 : 0;
  s.line_signal_reading = cbLine_signals->isChecked() ? 1 : 0;
  s.line_outside_prefix.SetText(edOutside_prefix->text());
  // Levels are taken from the LEDs, which the slider handlers keep equal to their sliders.
  s.sound_level_base = mmlSound_base->value();
  s.sound_level_end_base = mmlSound_end_base->value();
  s.wavein_volume = mmVolume_mic->value();
  s.waveout_volume = mmVolume_speek->value();
  // The times are parsed from the leading number of the edited text, the same way CheckInput
  // parsed them.
  s.sound_level_starttimes = DelaySecondsSetting(time_texts::LeadingNumber(cbStart_times->currentText()));
  s.sound_level_endtimes = DelaySecondsSetting(time_texts::LeadingNumber(cbEnd_times->currentText()));
  s.sound_level_stoptimes = time_texts::LeadingInteger(cbStop_time->currentText());
  // The scale's sensitivity is the LED's value, pushed there by mmlSensitivyChange.
  s.SOUND_LIMIT_SENSITIVY = mmLebelscale->sensitivity();
  for (int i = 0; i < 3; ++i) s.field_titles[static_cast<std::size_t>(i)] = *cp949::FromQString(edFname[i]->text());
  s.FORM_FULL_SIZE = rbFormsize_base->isChecked() ? 0 : 1;
  is_autostart = cbAutostart->isChecked() ? 1 : 0;

  // RunTelDeviceDialog treats 1 as applied; Cancel and closing the window never set it.
  result_ = 1;
  accept();
}

void TfrmTelDevice::rsbCancelClick() { reject(); }

bool TfrmTelDevice::eventFilter(QObject* watched, QEvent* event) {
  // NextComponent: Enter in a field title moves on to the next control instead of closing.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (watched == edFname[0] || watched == edFname[1] || watched == edFname[2])) {
      // Focus follows the tab order set in BuildEtcTab, and returning true stops Enter from
      // reaching the dialog.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- for the main window

bool RunTelDeviceDialog(QWidget* owner, Recorder& recorder, AppSettings& settings, std::int32_t* is_autostart) {
  // The dialog works on the recorder's live input and output, and the device names are probed anew
  // on every call.
  TfrmTelDevice dialog(*recorder.Input(), *recorder.Output(), LiveInputNames(), LiveOutputNames(), owner);
  // The dialog edits a copy; the caller's settings change only after Apply.
  dialog.settings = settings;
  if (is_autostart) dialog.is_autostart = *is_autostart;
  // The exec() result is not used; Result() decides whether anything is copied back.
  dialog.exec();
  if (dialog.Result() != 1) return false;
  settings = dialog.settings;
  if (is_autostart) *is_autostart = dialog.is_autostart;
  return true;
}

void TfrmTelDevice::NameControls() {
  // What a screen reader reads for controls whose label is a sentence around them or a picture.
  const std::pair<QWidget*, const char*> names[] = {
      {cbMiccombo, "입력 장치"},
      {mmVolume_mic, "마이크/입력 볼륨"},
      {mmVolume_speek, "스피커/출력 볼륨"},
      {cbSpeekcombo, "출력 장치"},
      {sbDownpath, "저장 폴더 선택"},
      {sbPlayer, "플레이어 선택"},
      {rsbLeft, "감도 낮추기"},
      {rsbRight, "감도 높이기"},
      {mmsSound_base, "녹음 시작 기준음"},
      {mmsSound_end_base, "녹음 종료 기준음"},
      {cbStart_times, "녹음 시작까지 초"},
      {cbEnd_times, "녹음 종료까지 초"},
      {cbStop_time, "최대 녹음 시간 (분)"},
  };
  // The names are UTF-8 literals, hence fromUtf8.
  for (const auto& [widget, name] : names) widget->setAccessibleName(QString::fromUtf8(name));
  // The arrow buttons show no text, so their accessible names also serve as tooltips.
  rsbLeft->setToolTip(rsbLeft->accessibleName());
  rsbRight->setToolTip(rsbRight->accessibleName());
  // Labels are found by the object names given in BuildEtcTab; a label that is not found is
  // skipped.
  const char* field_labels[3] = {"labGubun1", "Label3", "Label4"};
  for (int i = 0; i < 3; ++i)
    if (auto* label = findChild<QLabel*>(QString::fromLatin1(field_labels[i]))) label->setBuddy(edFname[i]);
}
