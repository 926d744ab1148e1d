#pragma once
// Outside readers of the export files for the tests: LibreOffice (headless, converting a file to
// CSV in UTF-8) and the helpers that run programs and compare grids of cells.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using Grid = std::vector<QStringList>;

// Runs a program to its end within `seconds`; fails the test with its output otherwise.
inline QByteArray RunToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& env, int seconds) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, args);
  if (!process.waitForStarted(10000)) {
    ADD_FAILURE() << "cannot start " << program.toStdString() << ": " << process.errorString().toStdString();
    return {};
  }
  if (!process.waitForFinished(seconds * 1000)) {
    process.kill();
    process.waitForFinished(5000);
    ADD_FAILURE() << program.toStdString() << " did not finish within " << seconds << " s";
    return {};
  }
  const QByteArray out = process.readAllStandardOutput();
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString() << out.toStdString();
  return out;
}

// RFC 4180 fields: quoted fields may hold commas, doubled quotes and line breaks.
inline Grid ParseCsv(const QString& text) {
  Grid rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row << field;
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row << field;
      rows.push_back(row);
      row.clear();
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.isEmpty() || !row.isEmpty()) {
    row << field;
    rows.push_back(row);
  }
  return rows;
}

inline void ExpectSameGrid(const Grid& actual, const Grid& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r)
    EXPECT_EQ(actual[r].join(" | ").toStdString(), expected[r].join(" | ").toStdString()) << "row " << r;
}

// Opens `path` in LibreOffice (with `filter` as its import filter when given) and reads back
// every cell through a CSV export; `work` holds LibreOffice's own profile and home, so a desktop
// session's LibreOffice neither blocks nor is touched. Empty on a failure (already reported).
inline Grid LibreOfficeCells(const QString& path, const QString& work, const QString& filter = {}) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) {
    ADD_FAILURE() << "LibreOffice (libreoffice-calc) is not installed; run scripts/install-deps.sh";
    return {};
  }
  const QString home = work + "/home";
  const QString out_dir = work + "/csv";
  QDir().mkpath(home);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  QStringList args{"-env:UserInstallation=file://" + work + "/profile", "--headless", "--norestore", "--nologo"};
  if (!filter.isEmpty()) args << "--infilter=" + filter;
  args << "--convert-to" << "csv:Text - txt - csv (StarCalc):44,34,76" << "--outdir" << out_dir << path;
  RunToEnd(soffice, args, env, 240);
  QFile csv(out_dir + "/" + QFileInfo(path).completeBaseName() + ".csv");
  if (!csv.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "LibreOffice wrote no CSV for " << path.toStdString();
    return {};
  }
  return ParseCsv(QString::fromUtf8(csv.readAll()));
}
