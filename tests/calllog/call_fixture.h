/*
 * Each test gets a real embedded database, checked in SetUp, and a data module built on it.
 * AddCall and AddMember write one row each through a dataset opened on an empty result, and Stored
 * reads a column back by OID so a test can see what a window left in the database. Korean text
 * passes through Cp, so the stored columns hold CP949 bytes, and `counter_` keeps ids and default
 * file names distinct within one test.
 */
#pragma once
// A real embedded database in a temporary application folder with a data module on it, and
// helpers that write call and customer rows the way the recorder and the customer list do.

#include "config/cp949.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "db/record_id.h"
#include "db/table_statements.h"
#include "support/db/test_database.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Lossy conversion to CP949 bytes, the form in which these helpers store and compare text columns.
inline std::string Cp(const char* utf8) { return cp949::FromQStringLossy(QString::fromUtf8(utf8)); }
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Types text the way a user does: ASCII as key presses, Korean as committed input-method text.
inline void TypeText(QWidget* widget, const QString& text) {
  widget->setFocus();
  QWidget* target = widget;
  // An editable combo box takes keys and input-method text in its line edit, so events go there
  // instead of the combo itself.
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) target = combo->lineEdit();
  for (const QChar c : text) {
    // Characters below 0x80 go as key clicks; every other character arrives as its own committed
    // input-method event.
    if (c.unicode() < 0x80) {
      QTest::keyClicks(target, QString(c));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QCoreApplication::sendEvent(target, &commit);
    }
  }
}

struct CallRow {
  std::string stime = "2026-12-16 10:00:00";
  std::string etime = "2026-12-16 10:05:00";
  const char* inout = "수신";
  const char* state = "";
  // With nullopt, AddCall first writes an empty string and then sets the column to NULL by a
  // separate UPDATE.
  std::optional<std::string> telno = std::string("010)1234-5678");  // nullopt: NULL
  const char* name = "";
  const char* office = "";
  std::string recfile;
  std::int64_t size = 0;
};

class CallLogFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString(); }

  std::string AddCall(const CallRow& row) {
    db::DataSet ds(dm_.fdbTel);
    // "WHERE 1 = 0" opens a result with the table's columns but no rows, so Append adds only the
    // new row.
    ApplyTableStatements(ds, CallTableStatements(), "WHERE 1 = 0");
    ds.Open();
    ds.Append();
    // Pre-increment starts ids at 1; the same count names the default file, so the third call gets
    // take_3.wav.
    const std::string oid = MakeRecordId(++counter_);
    ds.FieldByName("OID").SetAsString(oid);
    ds.FieldByName("INOUT").SetAsString(Cp(row.inout));
    ds.FieldByName("STATE").SetAsString(Cp(row.state));
    ds.FieldByName("TELNO").SetAsString(row.telno.value_or(""));
    ds.FieldByName("STIME").SetAsString(row.stime);
    ds.FieldByName("ETIME").SetAsString(row.etime);
    ds.FieldByName("NAME").SetAsString(Cp(row.name));
    ds.FieldByName("OFFICE").SetAsString(Cp(row.office));
    ds.FieldByName("RECFILE").SetAsString(row.recfile.empty() ? "take_" + std::to_string(counter_) + ".wav" : row.recfile);
    ds.FieldByName("RECFILESIZE").SetAsInteger(row.size);
    ds.Post();
    // The UPDATE runs after Post because the dataset has already stored the empty string; the OID
    // is the one made just above.
    if (!row.telno) dm_.fdbTel.ExecuteImmediate("UPDATE VESPERMALLOW SET TELNO = NULL WHERE OID = '" + oid + "'");
    return oid;
  }

  std::string AddMember(const std::string& oid, const char* name, const char* telno, const char* office,
                        const char* group) {
    db::DataSet ds(dm_.fdbTel);
    ApplyTableStatements(ds, MemberTableStatements(), "WHERE 1 = 0");
    ds.Open();
    ds.Append();
    ds.FieldByName("OID").SetAsString(oid);
    ds.FieldByName("NAME").SetAsString(Cp(name));
    // Unlike AddCall, the member's phone number is also converted to CP949.
    ds.FieldByName("TELNO").SetAsString(Cp(telno));
    ds.FieldByName("OFFICE").SetAsString(Cp(office));
    ds.FieldByName("GROUP1").SetAsString(Cp(group));
    ds.Post();
    return oid;
  }

  // One column of a stored call, read straight from the database.
  std::string Stored(const std::string& oid, const char* column) {
    db::DataSet ds(dm_.fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE OID = :OID");
    ds.SetParam("OID", db::Value(oid));
    ds.Open();
    // "<gone>" stands for a missing row, so a test can check a deletion with a plain string
    // comparison.
    return ds.IsEmpty() ? std::string("<gone>") : ds.FieldByName(column).AsString();
  }

  // Declared before `dm_`, so the test database is constructed before the data module and
  // destroyed after it.
  TestDatabase tdb_;
  TDm dm_;
  int counter_ = 0;
};
