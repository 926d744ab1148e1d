// The files the export writes from a real dataset, opened by outside readers: LibreOffice in
// the default locale for the HTML table and the worksheet, xlrd for the worksheet. Every cell
// comes back, Korean included (똠 exists in CP949 only, not in EUC-KR).

#include "export/dataset_worksheet_source.h"
#include "export/html_table_writer.h"
#include "export/worksheet_writer.h"

#include "call_dataset_fixture.h"
#include "outside_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class ExportReaders : public CallDataSetTest {
 protected:
  void SetUp() override {
    CallDataSetTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    AddThreeCalls();
    OpenCalls();
  }
  QTemporaryDir dir_;
};

TEST_F(ExportReaders, LibreOfficeReadsTheHtmlTable) {
  const QString path = dir_.filePath("excel_temp.htm");
  HtmlTableOptions options;
  options.title = "RECORDING INFO " + Cp949("똠");
  options.include_memo = true;
  options.include_title_row = true;
  ASSERT_TRUE(WriteHtmlTable(path, *ds_, CallColumns(), options).ok);
  // As a spreadsheet, not as a web page in the word processor.
  const Grid cells = LibreOfficeCells(path, dir_.path(), "HTML (StarCalc)");
  // HTML folds the memo's line break into a blank, as a browser does; markup typed into a field
  // is text in its cell, as in the worksheet.
  ExpectSameGrid(cells, {{U("RECORDING INFO 똠"), "", "", ""},
                         {"NAME", "TELNO", "VIEWSIZEKB", "MEMO1"},
                         {U("이름"), U("전화번호"), U("크기(KB)"), U("메모")},
                         {"", "02)555-0001", "0", ""},
                         {U("똠방각하"), "010)1234-5678", "4", U("첫 줄 둘째 줄 똠")},
                         {"<b>A&B</b>", "031)777-7777", "-2", ""}});
}

class ExportedWorksheet : public ExportReaders {
 protected:
  void SetUp() override {
    ExportReaders::SetUp();
    path_ = dir_.filePath("excel_temp.xls");
    DataSetWorksheetSource source(*ds_, CallColumns(), false);
    WorksheetOptions options;
    options.include_title_row = true;
    const WorksheetResult result = WriteWorksheet(path_, source, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.records_written, 3);
  }
  // Memo columns always take part in the worksheet; without the memo option they say "<메모>".
  const Grid expected_{{"NAME", "TELNO", "VIEWSIZEKB", "MEMO1"},
                       {U("이름"), U("전화번호"), U("크기(KB)"), U("메모")},
                       {"", "02)555-0001", "0", U("<메모>")},
                       {U("똠방각하"), "010)1234-5678", "4", U("<메모>")},
                       {"<b>A&B</b>", "031)777-7777", "-2", U("<메모>")}};
  QString path_;
};

TEST_F(ExportedWorksheet, LibreOfficeReadsEveryCell) {
  ExpectSameGrid(LibreOfficeCells(path_, dir_.path()), expected_);
}

TEST_F(ExportedWorksheet, XlrdReadsEveryCell) {
  const QString script = R"(
import json, sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]))
)";
  const QByteArray out =
      RunToEnd("/usr/bin/python3", {"-c", script, path_}, QProcessEnvironment::systemEnvironment(), 60);
  Grid cells;
  for (const QJsonValue& row : QJsonDocument::fromJson(out).array()) {
    QStringList texts;
    for (const QJsonValue& v : row.toArray()) texts << v.toString();
    cells.push_back(texts);
  }
  ExpectSameGrid(cells, expected_);
}

}  // namespace
