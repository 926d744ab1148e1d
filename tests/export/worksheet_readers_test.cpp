// Outside readers open the worksheet: LibreOffice (headless, converting it to CSV) and xlrd.
// Both must read back every cell, Korean included, which needs the CODEPAGE record.

#include "export/worksheet_writer.h"

#include "config/cp949.h"
#include "worksheet_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Grid = std::vector<QStringList>;

std::string Cp949(const char* utf8) { return cp949::FromQString(QString::fromUtf8(utf8)).value(); }

class WorksheetReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("excel_temp.xls");
    // 똠 only exists in CP949, not in EUC-KR; a memo of 301 bytes is cut at a character.
    std::string long_memo = "A";
    for (int i = 0; i < 150; ++i) long_memo += Cp949("똠");
    VectorSource source({{"NAME", Cp949("이름")}, {"TELNO", Cp949("전화번호")}, {"MEMO1", Cp949("메모 똠")}},
                        {{Cp949("홍길동"), "010)1234-5678", Cp949("똠방각하 만세")},
                         {"", "007", long_memo},
                         {"-12", "3.5", "A,B \"q\""}});
    WorksheetOptions options;
    options.include_title_row = true;
    const WorksheetResult result = WriteWorksheet(path_, source, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    QString cut_memo = "A";
    for (int i = 0; i < 124; ++i) cut_memo += QString::fromUtf8("똠");
    expected_ = {{"NAME", "TELNO", "MEMO1"},
                 {QString::fromUtf8("이름"), QString::fromUtf8("전화번호"), QString::fromUtf8("메모 똠")},
                 {QString::fromUtf8("홍길동"), "010)1234-5678", QString::fromUtf8("똠방각하 만세")},
                 {"", "007", cut_memo},
                 {"-12", "3.5", "A,B \"q\""}};
  }

  QTemporaryDir dir_;
  QString path_;
  Grid expected_;
};

// Runs a program to its end within `seconds`; fails the test with its output otherwise.
QByteArray RunToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& env, int seconds) {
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
Grid ParseCsv(const QString& text) {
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

void ExpectSameGrid(const Grid& actual, const Grid& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r)
    EXPECT_EQ(actual[r].join(" | ").toStdString(), expected[r].join(" | ").toStdString()) << "row " << r;
}

TEST_F(WorksheetReaders, LibreOfficeReadsEveryCell) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc) is not installed; run scripts/install-deps.sh";
  // A profile and home of its own, so a desktop session's LibreOffice neither blocks nor is touched.
  const QString home = dir_.filePath("home");
  const QString out_dir = dir_.filePath("csv");
  ASSERT_TRUE(QDir().mkpath(home));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  RunToEnd(soffice,
      {"-env:UserInstallation=file://" + dir_.filePath("profile"), "--headless", "--norestore", "--nologo",
       "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", out_dir, path_},
      env, 240);
  QFile csv(out_dir + "/excel_temp.csv");
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << "LibreOffice wrote no CSV";
  ExpectSameGrid(ParseCsv(QString::fromUtf8(csv.readAll())), expected_);
}

TEST_F(WorksheetReaders, XlrdReadsEveryCellAsText) {
  const QString python = "/usr/bin/python3";  // Debian's, where python3-xlrd lives
  ASSERT_TRUE(QFile::exists(python));
  const QString script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
print(json.dumps({"encoding": book.encoding,
                  "types": sorted({sheet.cell_type(r, c) for r in range(sheet.nrows) for c in range(sheet.ncols)}),
                  "cells": [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]}))
)";
  const QByteArray out = RunToEnd(python, {"-c", script, path_}, QProcessEnvironment::systemEnvironment(), 60);
  const QJsonObject json = QJsonDocument::fromJson(out).object();
  ASSERT_FALSE(json.isEmpty()) << out.toStdString();
  EXPECT_EQ(json["encoding"].toString(), "cp949");
  EXPECT_EQ(json["types"].toArray(), QJsonArray({1}));  // text cells only, numbers included
  Grid cells;
  for (const QJsonValue& row : json["cells"].toArray()) {
    QStringList texts;
    for (const QJsonValue& v : row.toArray()) texts << v.toString();
    cells.push_back(texts);
  }
  ExpectSameGrid(cells, expected_);
}

}  // namespace
