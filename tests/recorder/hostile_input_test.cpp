// vespermallow-recorder given settings files and WAV files that no program of ours wrote: it ends
// cleanly (exit 0, or 1 with a message; 2 for a line file it cannot read) or goes on until it is told to
// stop; it never crashes.

#include "recorder/wave_file.h"
#include "support/audio/test_sound_server.h"
#include "support/db/test_database.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every number the settings files hold, section by section.
const std::vector<std::pair<const char*, std::vector<const char*>>> kNumericKeys{
    {"SECTION_BASE",
     {"FORM_FULL_SIZE", "RECORD_LIST_POINT", "SOUND_LIMIT_SENSITIVY", "RECORD_WAVEIN_DEVICEID",
      "RECORD_WAVEIN_RINGBUFF_SIZE", "RECORD_WAVEOUT_DEVICEID", "RECORD_WAVEOUT_RECORD_FORMAT", "member_auto_edit",
      "sound_auto_recording", "sound_level_base", "sound_level_end_base", "wavein_volume", "waveout_volume",
      "sound_level_starttimes", "sound_level_endtimes", "sound_level_stoptimes", "main_history_select_limit"}},
    {"DATABASE_PATH", {"clientserver_mode", "database_server_port"}},
    {"USER_INFO",
     {"is_autostart", "db_accessmod", "is_excel_export_mode", "is_autoupgrade", "is_shownotice", "is_end_autobackup",
      "backup_days", "backup_keep", "dbchange_show", "show_save_id", "show_save_pwd", "show_login_pwd",
      "show_config_pwd"}},
    {"GRID_FONT", {"FONT_SIZE", "FONT_BOLD"}}};

// Builds INI text in CRLF lines with every key of kNumericKeys set to the same raw value. For
// example, [SECTION_BASE] is followed by FORM_FULL_SIZE=1e300, and so on for each key.
QByteArray EveryNumberAs(const QByteArray& value) {
  QByteArray ini;
  for (const auto& [section, keys] : kNumericKeys) {
    ini += QByteArray("[") + section + "]\r\n";
    for (const char* key : keys) ini += QByteArray(key) + "=" + value + "\r\n";
  }
  return ini;
}

// Builds INI text setting the text-valued keys of three sections to one raw value. It is used
// below for megabyte-long values, values holding NUL bytes, and invalid CP949.
QByteArray WithTextKeys(const QByteArray& value) {
  QByteArray ini = "[SECTION_BASE]\r\n";
  for (const char* key : {"RECORD_WAVEIN_DEVICENAME", "RECORD_WAVEIN_RECORD_PATH", "RECORD_WAVE_PLAYER",
                          "RECORD_WAVEOUT_DEVICENAME"})
    ini += QByteArray(key) + "=" + value + "\r\n";
  ini += "[DATABASE_PATH]\r\ndatabase_server_domain=" + value + "\r\ndatabase_address_path=" + value + "\r\n";
  ini += "[USER_INFO]\r\noffice=" + value + "\r\nuser_pwd=" + value + "\r\nbackup_lastdate=" + value + "\r\n";
  return ini;
}

// The defaults, CrashExit and -1, are what a run that never started reports.
struct Outcome {
  QProcess::ExitStatus status = QProcess::CrashExit;
  int code = -1;
  bool stopped = false;  // still running after the file and had to be told to stop
  QString errors;
};

// Runs the recorder on the folder with `input` as its line; a recorder still running once the
// line is over gets SIGTERM, as a service manager would send.
Outcome RunRecorder(const TestDatabase& tdb, const QString& input) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VESPERMALLOW_HOME"), tdb.folder().path());
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--input-file"), input});
  Outcome outcome;
  if (!process.waitForStarted()) return outcome;
  // Eight seconds is past every line used here, the longest being 1.5 s of sound, so a program
  // still running then is counted as stopped and sent SIGTERM.
  if (!process.waitForFinished(8000)) {
    outcome.stopped = true;
    process.terminate();
    // If SIGTERM is not obeyed within 30 s the program is killed, and that note leads the error
    // text.
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      outcome.errors = QStringLiteral("did not stop on SIGTERM; ");
    }
  }
  outcome.status = process.exitStatus();
  outcome.code = process.exitCode();
  outcome.errors += QString::fromUtf8(process.readAllStandardError());
  return outcome;
}

// Clean means a normal exit with code 0 or 1, a reason on stderr when the code is 1, and no
// sanitizer report in stderr.
void ExpectClean(const Outcome& o) {
  EXPECT_EQ(o.status, QProcess::NormalExit) << o.errors.toStdString();
  EXPECT_TRUE(o.code == 0 || o.code == 1) << o.code << " " << o.errors.toStdString();
  if (o.code == 1) {
    EXPECT_FALSE(o.errors.trimmed().isEmpty()) << "an exit with an error says why";
  }
  EXPECT_FALSE(o.errors.contains(QStringLiteral("runtime error")) || o.errors.contains(QStringLiteral("Sanitizer")))
      << o.errors.toStdString();
}

}  // namespace

TEST(HostileInput, SettingsFilesNoProgramWrote) {
  // 1 << 20 is 1048576 bytes. The NUL case passes explicit lengths so the NULs are kept: its 36
  // bytes end at the "5", with no line end after it.
  const std::vector<std::pair<const char*, QByteArray>> cases{
      {"1e300 in every number", EveryNumberAs("1e300")},
      {"-2147483648 in every number", EveryNumberAs("-2147483648")},
      {"0x7fffffff in every number", EveryNumberAs("0x7fffffff")},
      {"a line of a megabyte", WithTextKeys(QByteArray(1 << 20, '\xb0'))},
      {"a key line of a megabyte without an end", "[SECTION_BASE]\r\nsound_level_base=" + QByteArray(1 << 20, '9')},
      {"NUL bytes", WithTextKeys(QByteArray("a\0b\0\0c", 6)) + QByteArray("[SECTION_BASE]\0\r\nsound_level_base=\0" "5\r\n", 36)},
      {"invalid CP949", WithTextKeys("\x81\x20\xff\xfe\xc8") + EveryNumberAs("\xb0\xa1")},
  };
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  const QString line = tdb.folder().File(QStringLiteral("line.wav"));
  ASSERT_TRUE(test_sounds::Tone(line, 1.5, 0));
  // Each case overwrites System/vespermallow.ini in the same folder and runs the recorder again on
  // the 1.5 s line.
  for (const auto& [name, ini] : cases) {
    SCOPED_TRACE(name);
    tdb.folder().WriteFile(QStringLiteral("System/vespermallow.ini"), ini);
    ExpectClean(RunRecorder(tdb, line));
  }
}

TEST(HostileInput, WaveFilesAsTheLine) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  const QString good = tdb.folder().File(QStringLiteral("good.wav"));
  ASSERT_TRUE(test_sounds::Tone(good, 1.0, 0));
  QFile file(good);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray wav = file.readAll();
  // The chunks are found by their ids, and the assertion requires "fmt " past offset 0 and "data"
  // after it.
  const qsizetype fmt = wav.indexOf("fmt ");
  const qsizetype data = wav.indexOf("data");
  ASSERT_TRUE(fmt > 0 && data > fmt);
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  // The format chunk's size, read from the four bytes after its id, is used to skip its body.
  const quint32 fmt_size = *reinterpret_cast<const quint32*>(wav.constData() + fmt + 4);
  // offset counts from the start of the format chunk's body, since fmt + 8 skips its id and size.
  // Offset 2 is the channel count and offset 4 the sampling rate.
  const auto with_format_field = [&](int offset, const QByteArray& value) {
    QByteArray changed = wav;
    changed.replace(fmt + 8 + offset, value.size(), value);
    return changed;
  };

  // readable: the file is played as the line (its header may lie about its length); otherwise the
  // recorder says the file cannot be read, naming it, and exits with 2 instead of waiting for it
  // as for a lost device.
  struct Case {
    const char* name;
    QByteArray bytes;
    bool readable;
  };
  // "data chunk claiming 4 GB" only inflates the length, so the file stays playable. "format chunk
  // of size 0" keeps the id, writes size 0 and drops the body.
  const std::vector<Case> cases{
      {"header cut short", wav.left(30), false},
      {"data chunk claiming 4 GB", wav.left(data + 4) + le32(0xFFFFFFF0u) + wav.mid(data + 8), true},
      {"format chunk of size 0", wav.left(fmt + 4) + le32(0) + wav.mid(fmt + 8 + fmt_size), false},
      {"no data chunk", wav.left(data), false},
      {"65535 channels", with_format_field(2, le16(65535)), false},
      {"sampling rate 0", with_format_field(4, le32(0)), false},
      {"no file at all", QByteArray(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = tdb.folder().File(QStringLiteral("hostile.wav"));
    QFile out(path);
    // A null QByteArray marks the "no file at all" case, so the file is removed rather than
    // written.
    if (c.bytes.isNull()) {
      out.remove();
    } else {
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(c.bytes);
      out.close();
    }
    const Outcome o = RunRecorder(tdb, path);
    if (c.readable) {
      ExpectClean(o);
      continue;
    }
    // An unreadable line must give exit code 2 at once, name the file, not report a silent device,
    // and mention 입력 파일 (input file).
    EXPECT_EQ(o.status, QProcess::NormalExit) << o.errors.toStdString();
    EXPECT_EQ(o.code, 2) << o.errors.toStdString();
    EXPECT_FALSE(o.stopped) << "an unreadable line is not waited for";
    EXPECT_TRUE(o.errors.contains(path)) << o.errors.toStdString();
    EXPECT_FALSE(o.errors.contains(QStringLiteral("입력 장치에서 소리가 들어오지 않습니다"))) << o.errors.toStdString();
    EXPECT_TRUE(o.errors.contains(QStringLiteral("입력 파일"))) << "says, in Korean, what is wrong: " << o.errors.toStdString();
  }
}
