// Runs a fuzz target over its seed corpus and the inputs that once made it fail, so that the
// ordinary build keeps every fixed finding fixed.

#include "fuzz/support/fuzz_target.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

TEST(FuzzCorpus, EveryKeptInputPasses) {
  int replayed = 0;
  for (const QString& folder : QString::fromUtf8(FUZZ_TARGET_DIR).split(QLatin1Char(';'))) {
    for (const char* kind : {"corpus", "regressions"}) {
      const QDir dir(folder + QLatin1Char('/') + QLatin1String(kind));
      for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray data = file.readAll();
        const std::string shown = file.fileName().toStdString();
        fuzz::CurrentInputName() = shown.c_str();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.constData()),
                               static_cast<std::size_t>(data.size()));
        fuzz::CurrentInputName() = nullptr;
        ++replayed;
      }
    }
  }
  // A moved or misnamed folder must not pass as a corpus that holds nothing.
  EXPECT_GT(replayed, 0) << FUZZ_TARGET_DIR;
}
