// Caller ID and dialled digits end to end: a recorded line played through the live-line file input
// on the real clock, the recorder's voice activation, and the call rows in a real embedded database
// with a customer list.

#include "callrows/db_call_rows.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/missed_calls.h"
#include "db/query.h"
#include "fake_devices.h"
#include "recorder/file_input.h"
#include "recorder/recorder.h"
#include "recorder_fixture.h"
#include "support/audio/test_sound_server.h"
#include "support/db/test_database.h"
#include "support/line_signals.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kRate = 11025;
// Rings heard on the line (louder than the end level) and a caller ID, both too quiet to start a
// take at the default start level.
constexpr float kQuietRing = 0.15f;
constexpr double kQuietCallerId = 0.03;
using line_signals::Append;
using line_signals::Tone;

struct Row {
  std::string inout, state, telno, name, office, group, recfile;
};

std::vector<Row> Rows(db::Database& database) {
  db::Query q(database);
  q.SetSQL("SELECT INOUT, STATE, TELNO, NAME, OFFICE, GROUP1, RECFILE FROM VESPERMALLOW ORDER BY OID");
  q.Exec();
  std::vector<Row> rows;
  for (; !q.Eof(); q.Next()) {
    rows.push_back({q.FieldAt(0).AsString(), q.FieldAt(1).AsString(), q.FieldAt(2).AsString(), q.FieldAt(3).AsString(),
                    q.FieldAt(4).AsString(), q.FieldAt(5).AsString(), q.FieldAt(6).AsString()});
  }
  return rows;
}

std::string Cp(const char* utf8) { return cp949::FromQStringLossy(QString::fromUtf8(utf8)); }

// A ring of one second, its top clipped as a line adapter does; `scale` makes it quieter.
std::vector<float> Ring(int rate = kRate, float scale = 1.0f) {
  std::vector<float> r = Tone(1.0, 25, 0.9, rate);
  for (float& v : r) v = std::clamp(v, -0.7f, 0.7f) * scale;
  return r;
}

// The off-hook dial tone (350 + 440 Hz).
std::vector<float> DialTone(double seconds, int rate = kRate) {
  std::vector<float> tone = Tone(seconds, 350, 0.15, rate);
  line_signals::MixIn(tone, Tone(seconds, 440, 0.15, rate), 0);
  return tone;
}

// Spoken `text` at `rate` (made at the line's usual rate, then linearly interpolated).
std::vector<float> Speech(const QString& text, int rate = kRate) {
  QTemporaryDir tmp;
  const QString path = tmp.filePath(QStringLiteral("speech.wav"));
  if (!test_sounds::SilenceSpeechSilence(path, 0.1, text, 0.1, nullptr, nullptr)) return {};
  int made_at = 0;
  const std::vector<float> speech = line_signals::ReadWav(path.toStdString(), &made_at);
  if (made_at <= 0 || made_at == rate || speech.empty()) return speech;
  std::vector<float> out(speech.size() * static_cast<std::size_t>(rate) / static_cast<std::size_t>(made_at));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double at = static_cast<double>(i) * made_at / rate;
    const auto k = static_cast<std::size_t>(at);
    const float next = k + 1 < speech.size() ? speech[k + 1] : speech[k];
    out[i] = speech[k] + static_cast<float>(at - static_cast<double>(k)) * (next - speech[k]);
  }
  return out;
}

class LineCallsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    dm = std::make_unique<TDm>();
    ASSERT_TRUE(dm->fdbTel.Connected());
    db::Query q(dm->fdbTel);
    q.SetSQL("INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO) VALUES (:OID, :NAME, :OFFICE, :G, :T)");
    q.SetParam("OID", std::string("20261216100000000001"));
    q.SetParam("NAME", Cp("홍길동"));
    q.SetParam("OFFICE", Cp("한빛상사"));
    q.SetParam("G", Cp("거래처"));
    q.SetParam("T", std::string("010)1234-5678"));
    q.Exec();
    rows = std::make_unique<DbCallRows>(dm->fdbTel);
    ASSERT_TRUE(rows->IsOpen());
  }

  // Plays `line` through the recorder (Auto on, a three-second end delay) until the file has
  // been played and no take is open. The line is captured in `format`, at whose rate it is made.
  void Play(const std::vector<float>& line, const std::function<void(AppSettings&)>& adjust = {},
            const AudioFormat& format = AudioFormat{kRate, 8, 1}) {
    const std::string path = tdb.folder().File(QStringLiteral("line.wav")).toStdString();
    ASSERT_TRUE(format.bits == 8 ? line_signals::WriteWav8(path, line_signals::ToUnsigned8(line), format.sample_rate)
                                 : line_signals::WriteWav16(path, line, format.sample_rate, format.channels));
    AppSettings settings = DefaultAppSettings();
    settings.sound_auto_recording = 1;
    settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
    settings.sound_level_endtimes = 3.0f;
    if (adjust) adjust(settings);
    auto input = std::make_unique<FileInput>(QString::fromStdString(path));
    input->SetWaveFormat(format);
    FileInput* file_input = input.get();
    Recorder recorder(&settings, std::move(input), std::make_unique<ManualOutput>());
    recorder.SetCallRows(rows.get());
    bool finished = false;
    QObject::connect(file_input, &FileInput::finished, [&] { finished = true; });
    QObject::connect(&recorder, &Recorder::lineNumberRead, [&](const QString& text) { shown.push_back(text); });
    recorder.ApplyAudioSettings();
    ASSERT_TRUE(WaitUntil([&] { return finished && !recorder.Recording(); }, 60000));
    recorder.Shutdown();
  }

  int Takes() { return static_cast<int>(QDir(tdb.folder().File(QStringLiteral("DataVoice"))).entryList(QDir::Files).size()); }

  TestDatabase tdb;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<DbCallRows> rows;
  std::vector<QString> shown;
};

TEST_F(LineCallsEndToEnd, RingCallerIdRingThenACallIsOneIncomingTakeWithTheCustomer) {
  std::vector<float> line = Tone(1.0, 0, 0, kRate);
  Append(line, Ring());
  Append(line, Tone(0.6, 0, 0, kRate));
  Append(line, line_signals::FskBurst(
                   line_signals::MultipleDataMessage({{0x01, "12161030"}, {0x02, "01012345678"}, {0x07, "HONG"}}),
                   line_signals::Modem::kBell202, kRate, 0.2));
  Append(line, Tone(0.8, 0, 0, kRate));
  Append(line, Ring());
  Append(line, Tone(1.5, 0, 0, kRate));
  const std::vector<float> speech = Speech(QStringLiteral("Hello, this is the sales office. How can I help you today?"));
  ASSERT_FALSE(speech.empty());
  Append(line, speech);
  Append(line, Tone(5.0, 0, 0, kRate));
  Play(line);

  EXPECT_EQ(Takes(), 1);
  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].inout, Cp("수신"));
  EXPECT_EQ(all[0].telno, "010)1234-5678");
  EXPECT_EQ(all[0].name, Cp("홍길동"));
  EXPECT_EQ(all[0].office, Cp("한빛상사"));
  EXPECT_EQ(all[0].group, Cp("거래처"));
  EXPECT_EQ(all[0].state, "");
  EXPECT_FALSE(all[0].recfile.empty());
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("발신번호: 010)1234-5678")});
}

// Rings further apart than the end delay, each a take of its own, and the phone answered at the
// sixth, past the caller-ID window: the conversation has the number, and no row says missed.
TEST_F(LineCallsEndToEnd, AnsweredAtTheSixthRingIsAnIncomingCallWithTheNumberAndNothingMissed) {
  std::vector<float> line = Tone(1.0, 0, 0, kRate);
  Append(line, Ring());
  Append(line, Tone(0.6, 0, 0, kRate));
  Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", "01012345678"),
                                      line_signals::Modem::kBell202, kRate, 0.2));
  Append(line, Tone(3.4, 0, 0, kRate));
  for (int i = 0; i < 5; ++i) {
    Append(line, Ring());
    Append(line, Tone(4.0, 0, 0, kRate));
  }
  const std::vector<float> speech = Speech(QStringLiteral("Hello, this is the sales office. How can I help you today?"));
  ASSERT_FALSE(speech.empty());
  Append(line, speech);
  Append(line, Tone(5.0, 0, 0, kRate));
  Play(line, [](AppSettings& s) { s.line_callerid_window = 20; });

  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_GE(all.size(), 2u) << "the rings and the conversation are takes of their own";
  for (const Row& row : all) {
    EXPECT_EQ(row.inout, Cp("수신"));
    EXPECT_EQ(row.telno, "010)1234-5678");
    EXPECT_NE(row.state, Cp("부재중"));
  }
  EXPECT_EQ(all.back().name, Cp("홍길동"));
}

// A landline customer typed as older desks store it, blanks and all, found by the number's digits.
TEST_F(LineCallsEndToEnd, ALandlineCallerIsMatchedToTheCustomer) {
  {
    db::Query q(dm->fdbTel);
    q.SetSQL("INSERT INTO MEMBER (OID, NAME, TELNO) VALUES ('20261216100000000002', :NAME, '  02)123-4567')");
    q.SetParam("NAME", Cp("김영희"));
    q.Exec();
  }
  std::vector<float> line = Tone(1.0, 0, 0, kRate);
  Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", "021234567"),
                                      line_signals::Modem::kBell202, kRate, 0.2));
  Append(line, Tone(1.5, 0, 0, kRate));
  const std::vector<float> speech = Speech(QStringLiteral("Hello, this is the sales office. How can I help you today?"));
  ASSERT_FALSE(speech.empty());
  Append(line, speech);
  Append(line, Tone(5.0, 0, 0, kRate));
  Play(line);

  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].inout, Cp("수신"));
  EXPECT_EQ(all[0].name, Cp("김영희"));
  EXPECT_EQ(all[0].state, "");
}

TEST_F(LineCallsEndToEnd, DialledDigitsThenACallIsOneOutgoingTake) {
  // Off the hook: the dial tone (350 + 440 Hz) starts the take, and stops at the first digit.
  std::vector<float> line = Tone(1.0, 0, 0, kRate);
  Append(line, DialTone(1.5));
  Append(line, line_signals::SoxDtmf("0212345678", 100, 100, 0.15, kRate));
  Append(line, Tone(1.5, 0, 0, kRate));
  const std::vector<float> speech = Speech(QStringLiteral("Good morning, accounts department, speaking."));
  ASSERT_FALSE(speech.empty());
  Append(line, speech);
  Append(line, Tone(0.5, 0, 0, kRate));
  Append(line, line_signals::SoxDtmf("3", 100, 100, 0.15, kRate));  // a menu choice, not the number
  Append(line, Tone(5.0, 0, 0, kRate));
  Play(line);

  EXPECT_EQ(Takes(), 1);
  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].inout, Cp("발신"));
  EXPECT_EQ(all[0].telno, "  02)1234-5678");
  EXPECT_EQ(all[0].name, "");
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("착신번호: 02)1234-5678")});
}

TEST_F(LineCallsEndToEnd, CallerIdAndRingsWithNoAnswerIsOneMissedCall) {
  std::vector<float> line = Tone(1.0, 0, 0, kRate);
  Append(line, Ring());
  Append(line, Tone(0.6, 0, 0, kRate));
  Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", "01012345678"),
                                      line_signals::Modem::kBell202, kRate, 0.2));
  Append(line, Tone(0.8, 0, 0, kRate));
  for (int i = 0; i < 3; ++i) {
    Append(line, Ring());
    Append(line, Tone(2.0, 0, 0, kRate));
  }
  Append(line, Tone(3.0, 0, 0, kRate));
  Play(line);

  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].inout, Cp("수신"));
  EXPECT_EQ(all[0].state, Cp("부재중"));
  EXPECT_EQ(all[0].telno, "010)1234-5678");
  EXPECT_EQ(all[0].name, Cp("홍길동"));
}

TEST_F(LineCallsEndToEnd, CallerIdWithRingsTooQuietForATakeIsOneMissedCallWithoutAFile) {
  std::vector<float> line = Tone(0.5, 0, 0, kRate);
  Append(line, line_signals::FskBurst(
                   line_signals::MultipleDataMessage({{0x01, "12161030"}, {0x04, "P"}}),
                   line_signals::Modem::kV23, kRate, 0.2));
  Append(line, Tone(0.5, 0, 0, kRate));
  Append(line, Ring());
  Append(line, Tone(4.0, 0, 0, kRate));
  Play(line, [](AppSettings& s) {
    s.sound_level_base = 99;  // nothing on this line is loud enough to start a take
    s.line_callerid_window = 2;
  });

  EXPECT_EQ(Takes(), 0);
  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].inout, Cp("수신"));
  EXPECT_EQ(all[0].state, Cp("부재중"));
  EXPECT_EQ(all[0].telno, "");
  EXPECT_EQ(all[0].recfile, "");
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("발신번호: 표시 제한")});
}

// Nobody answers a caller whose rings are too quiet for a take; the user calls the number back
// at once: the missed call keeps its own row, the call back is outgoing with the dialled number,
// and the missed call counts as returned.
TEST_F(LineCallsEndToEnd, AMissedCallThenCalledBackIsAMissedRowAndAnOutgoingTake) {
  std::vector<float> line = Tone(1.0, 0, 0, kRate);
  Append(line, Ring(kRate, kQuietRing));
  Append(line, Tone(0.6, 0, 0, kRate));
  Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", "01012345678"),
                                      line_signals::Modem::kBell202, kRate, kQuietCallerId));
  Append(line, Tone(0.8, 0, 0, kRate));
  for (int i = 0; i < 3; ++i) {
    Append(line, Ring(kRate, kQuietRing));
    Append(line, Tone(3.0, 0, 0, kRate));
  }
  Append(line, Tone(4.0, 0, 0, kRate));  // the caller gives up; the user picks up to call back
  Append(line, DialTone(1.5));
  Append(line, line_signals::SoxDtmf("01012345678", 100, 100, 0.15, kRate));
  Append(line, Tone(1.5, 0, 0, kRate));
  const std::vector<float> speech = Speech(QStringLiteral("Hello, you called a minute ago. This is the sales office."));
  ASSERT_FALSE(speech.empty());
  Append(line, speech);
  Append(line, Tone(5.0, 0, 0, kRate));
  Play(line);

  EXPECT_EQ(Takes(), 1) << "the rings start no take";
  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].inout, Cp("수신"));
  EXPECT_EQ(all[0].state, Cp("부재중"));
  EXPECT_EQ(all[0].telno, "010)1234-5678");
  EXPECT_EQ(all[0].recfile, "");
  EXPECT_EQ(all[1].inout, Cp("발신"));
  EXPECT_EQ(all[1].state, "");
  EXPECT_EQ(all[1].telno, "010)1234-5678");
  EXPECT_EQ(all[1].name, Cp("홍길동"));
  EXPECT_FALSE(all[1].recfile.empty());
  EXPECT_EQ(UnreturnedMissedCallCount(dm->fdbTel), 0);
  EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("발신번호: 010)1234-5678"), QStringLiteral("착신번호: 010)1234-5678")}));
}

// Quick dialling of a number with runs of equal digits, captured at 44.1 kHz, 16-bit stereo: a
// block is about 12 ms there, and every gap between two equal digits must still be heard.
TEST_F(LineCallsEndToEnd, RepeatedDigitsDialledAtTheHighestCaptureFormatAreAllRead) {
  constexpr int kHigh = 44100;
  std::vector<float> line = Tone(1.0, 0, 0, kHigh);
  Append(line, DialTone(1.5, kHigh));
  Append(line, line_signals::SoxDtmf("0221114455", 70, 60, 0.15, kHigh));
  Append(line, Tone(1.5, 0, 0, kHigh));
  const std::vector<float> speech = Speech(QStringLiteral("Good morning, accounts department, speaking."), kHigh);
  ASSERT_FALSE(speech.empty());
  Append(line, speech);
  Append(line, Tone(5.0, 0, 0, kHigh));
  Play(line, {}, AudioFormat{kHigh, 16, 2});

  EXPECT_EQ(Takes(), 1);
  const std::vector<Row> all = Rows(dm->fdbTel);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].inout, Cp("발신"));
  EXPECT_EQ(all[0].telno, "  02)2111-4455");
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("착신번호: 02)2111-4455")});
}

}  // namespace
