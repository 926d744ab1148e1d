#pragma once
// The main window over a real embedded database in a temporary application folder, with sound
// devices the test drives by hand.

#include "app/main_window.h"
#include "config/cp949.h"
#include "config/ini_file.h"
#include "db/data_module.h"
#include "db/record_id.h"
#include "db/table_statements.h"
#include "recorder/fake_devices.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::string Cp(const char* utf8) { return cp949::FromQStringLossy(QString::fromUtf8(utf8)); }

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
    message_box::TakeShown();
  }

  // Builds the window over devices the test drives by hand.
  std::unique_ptr<TfrmVespermallow> MakeWindow() {
    input_ = new ManualInput;
    output_ = new ManualOutput;
    auto recorder = std::make_unique<Recorder>(&dm_->app_settings, std::unique_ptr<WaveInput>(input_),
                                               std::unique_ptr<WaveOutput>(output_));
    auto window = std::make_unique<TfrmVespermallow>(*dm_, std::move(recorder));
    window->IsOnline = [] { return false; };
    return window;
  }

  // A new data module, which reads the settings files the test has written, as the program's
  // does at its start (the window takes the records from it).
  void ReadSettingsFiles() {
    dm_.reset();
    dm_ = std::make_unique<TDm>();
  }

  void ShowAndWait(TfrmVespermallow& window) {
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.FirstShowDone(); }));
  }

  void AddCalls(int count) {
    db::DataSet ds(dm_->fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE 1 = 0");
    ds.Open();
    for (int i = 0; i < count; ++i) {
      ds.Append();
      // Calls of an hour ago: a take's row, numbered now, is listed above them.
      ds.FieldByName("OID").SetAsString(MakeRecordId(++counter_, QDateTime::currentDateTime().addSecs(-3600)));
      ds.FieldByName("INOUT").SetAsString(Cp("수신"));
      ds.FieldByName("RECFILE").SetAsString("old_" + std::to_string(counter_) + ".wav");
      ds.Post();
    }
  }

  IniFile Settings() const { return IniFile(tdb_.folder().File("System/vespermallow.ini")); }

  // The text of a one-value query, read in a transaction of its own.
  std::string ScalarText(const std::string& sql) {
    db::Transaction read(dm_->fdbTel, db::Transaction::Kind::Read);
    db::DataSet ds(dm_->fdbTel);
    ds.SetTransaction(read);
    ds.SetSelectSQL(sql);
    ds.Open();
    return ds.IsEmpty() ? std::string() : ds.FieldAt(0).AsString();
  }

  TestDatabase tdb_;
  std::unique_ptr<TDm> dm_ = std::make_unique<TDm>();
  ManualInput* input_ = nullptr;
  ManualOutput* output_ = nullptr;
  int counter_ = 0;
};
