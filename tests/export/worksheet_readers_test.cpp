// Outside readers open the worksheet: LibreOffice (headless, converting it to CSV) and xlrd.
// Both must read back every cell, Korean included, which needs the CODEPAGE record.

#include "export/worksheet_writer.h"

#include "config/cp949.h"
#include "outside_readers.h"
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

// Turns UTF-8 source text into CP949 bytes. Calling value() relies on every text in these tests
// having a CP949 form.
std::string Cp949(const char* utf8) { return cp949::FromQString(QString::fromUtf8(utf8)).value(); }

class WorksheetReaders : public ::testing::Test {
 protected:
  // The rows mix Korean, texts that look like numbers ("-12", "3.5", "007") and a field with a
  // comma and double quotes. Readers must give every one back as text, and the CSV round trip must
  // keep the quoting intact.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("excel_temp.xls");
    // 똠 only exists in CP949, not in EUC-KR; a memo of 301 bytes is cut at a character.
    std::string long_memo = "A";
    // The long memo is 1 + 150 × 2 = 301 bytes, more than the 250 a label cell holds.
    for (int i = 0; i < 150; ++i) long_memo += Cp949("똠");
    VectorSource source({{"NAME", Cp949("이름")}, {"TELNO", Cp949("전화번호")}, {"MEMO1", Cp949("메모 똠")}},
                        {{Cp949("홍길동"), "010)1234-5678", Cp949("똠방각하 만세")},
                         {"", "007", long_memo},
                         {"-12", "3.5", "A,B \"q\""}});
    WorksheetOptions options;
    options.include_title_row = true;
    const WorksheetResult result = WriteWorksheet(path_, source, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    // The expected cut is 1 + 124 × 2 = 249 bytes. A 250th byte would be the lead byte of the next
    // 똠, so that whole character is dropped.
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

// The CSV is read back as UTF-8, so this compares the decoded text, not the raw CP949 bytes.
TEST_F(WorksheetReaders, LibreOfficeReadsEveryCell) {
  const Grid cells = LibreOfficeCells(path_, dir_.path());
  ASSERT_FALSE(cells.empty());
  ExpectSameGrid(cells, expected_);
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
  // The encoding xlrd reports comes from the workbook itself, so this checks that the codepage
  // written into the file is read as CP949.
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
