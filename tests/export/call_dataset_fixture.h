#pragma once
// A real database with a few calls and a dataset over them as the history browser has one:
// text columns, the integer size, a memo and calculated fields (size in kilobytes, and a
// calculated memo that no export takes).

#include "config/cp949.h"
#include "db/database.h"
#include "db/dataset.h"
#include "export/export_columns.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline std::string Cp949(const char* utf8) { return cp949::FromQString(QString::fromUtf8(utf8)).value(); }

class CallDataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
    tdb_.Attach(fdb_);
  }

  // Inserts a call; `name`, `size` and `memo` are SQL literals (NULL allowed), texts in CP949.
  void AddCall(const std::string& oid, const std::string& name, const std::string& telno, const std::string& size,
               const std::string& memo) {
    fdb_.ExecuteImmediate("INSERT INTO VESPERMALLOW (OID, NAME, TELNO, RECFILESIZE, MEMO1) VALUES ('" + oid + "', " +
                          name + ", '" + telno + "', " + size + ", " + memo + ")");
  }

  // The three calls of most tests: one with nulls, one with a Korean name and a two-line memo,
  // one with a negative size.
  void AddThreeCalls() {
    AddCall("1", "NULL", "02)555-0001", "NULL", "NULL");
    AddCall("2", "'" + Cp949("똠방각하") + "'", "010)1234-5678", "5000", "'" + Cp949("첫 줄\n둘째 줄 똠") + "'");
    AddCall("3", "'<b>A&B</b>'", "031)777-7777", "-2048", "''");
  }

  db::DataSet& OpenCalls() {
    ds_ = std::make_unique<db::DataSet>(fdb_);
    ds_->SetSelectSQL("SELECT OID, NAME, TELNO, RECFILESIZE, MEMO1 FROM VESPERMALLOW ORDER BY OID");
    ds_->AddCalculatedField("VIEWSIZEKB", db::Field::Type::Integer);
    ds_->AddCalculatedField("CALCMEMO", db::Field::Type::Blob);
    ds_->OnCalcFields = [](db::DataSet& d) {
      d.FieldByName("VIEWSIZEKB").SetAsInteger(d.FieldByName("RECFILESIZE").AsInteger() / 1024);
      d.FieldByName("CALCMEMO").SetAsString("calculated");
    };
    ds_->Open();
    return *ds_;
  }

  // NAME, TELNO, VIEWSIZEKB, MEMO1, CALCMEMO and a column bound to no field.
  std::vector<ExportColumn> CallColumns() {
    std::vector<ExportColumn> columns{
        ColumnOfField(*ds_, "NAME", QString::fromUtf8("이름")), ColumnOfField(*ds_, "TELNO", QString::fromUtf8("전화번호")),
        ColumnOfField(*ds_, "VIEWSIZEKB", QString::fromUtf8("크기(KB)")), ColumnOfField(*ds_, "MEMO1", QString::fromUtf8("메모")),
        ColumnOfField(*ds_, "CALCMEMO", QString::fromUtf8("계산"))};
    ExportColumn unbound;
    unbound.caption = "X";
    columns.push_back(unbound);
    return columns;
  }

  TestDatabase tdb_;
  db::Database fdb_;
  std::unique_ptr<db::DataSet> ds_;
};
