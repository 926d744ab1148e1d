#include "db/data_module.h"

#include "config/app_path.h"
#include "db/connection_string.h"
#include "db/fb_support.h"
#include "db/field_titles.h"
#include "db/query.h"
#include "db/schema_upgrade.h"
#include "db/sql_params.h"
#include "db/table_statements.h"

#include <QFile>

TDm::TDm(OpenMode mode) : keeper_(std::make_unique<ConnectionKeeper>([this] { ConnectDatabase(); })) {
  fdbTel.SetDefaultTransaction(ftrTel);
  fdbTel.SetDefaultUpdateTransaction(ftrTel_update);
  fdbTel.SetDialect(1);
  fdbTel.SetCharacterSet("NONE");
  fdbTel.SetRole("");
  DisconnectDatabase();
  app_settings = AppSettings{};
  database_location = DatabaseLocation{};
  office_profile = OfficeProfile{};
  web_links = WebLinks{};
  group_picker = ItemPickerSpec{};
  state_picker = ItemPickerSpec{};
  if (mode == kOpenInBackground) {
    // The embedded engine's start (its plugins, lock and shared memory files) takes longer than
    // anything else at start-up and needs nothing of the caller's: it runs meanwhile, and so do
    // the restructure statements and a first preparing of the recent-call list's select, which
    // reads the call table's description (the window's first query then finds it read). The
    // connection is watched, and the field titles read, once that is over.
    LoadAppSettings(app_settings);
    PrepareConnection();
    db::fb::PrepareEnvironment();
    opening_ = std::thread([this, limit = app_settings.main_history_select_limit] {
      opened_in_background_ = OpenPrepared();
      if (opened_in_background_) PrepareRecentCallsSelect(limit);
    });
  } else {
    WatchConnection();
    LoadSettings(app_settings);  // the first ConnectDatabase
  }
  LoadWebLinks(web_links);
  LoadOfficeProfile(office_profile);
}

TDm::~TDm() {
  if (opening_.joinable()) opening_.join();
  fdbTel.OnConnectionLost = nullptr;
  fdbTel.Close();
}

bool TDm::ConnectDatabase() {
  if (opening_.joinable()) FinishOpeningInBackground();
  if (fdbTel.Connected()) return true;
  if (keeper_->Waiting()) return false;
  PrepareConnection();
  const bool opened = OpenPrepared();
  ReportConnection(opened);
  return opened;
}

void TDm::PrepareConnection() {
  LoadDatabaseLocation(database_location);
  fdbTel.Close();
  ApplyDatabaseLocation(fdbTel, database_location);
}

bool TDm::OpenPrepared() {
  try {
    fdbTel.Open();
  } catch (const db::DbError&) {
    return false;
  }
  RestructureDatabase();
  return true;
}

void TDm::ReportConnection(bool opened) {
  if (!opened) MarkRestructure(QString::fromLatin1(kRestructureMarker));
  keeper_->Report(opened);
}

void TDm::WatchConnection() {
  // The keeper's timers live on this thread: a loss on the opening thread is taken up after it.
  fdbTel.OnConnectionLost = [this] { keeper_->NoteLost(!fdbTel.LostUnanswered()); };
}

void TDm::FinishOpeningInBackground() {
  opening_.join();
  WatchConnection();
  // A connection lost during the restructure statements counts as not opened: the keeper retries.
  const bool opened = opened_in_background_ && fdbTel.Connected();
  ReportConnection(opened);
  titles_deferred_ = opened;
}

void TDm::PrepareRecentCallsSelect(int limit) {
  try {
    db::Transaction transaction(fdbTel, db::Transaction::Kind::Read);
    transaction.Start();
    db::fb::Statement statement(fdbTel, transaction, db::JoinLines(RecentCallsSelect(limit)));
  } catch (const db::DbError&) {
    // The window's own query meets the same fault and handles it.
  }
}

void TDm::LoadDeferredFieldTitles() {
  if (opening_.joinable()) FinishOpeningInBackground();
  if (!titles_deferred_) return;
  titles_deferred_ = false;
  if (ConnectDatabase()) LoadFieldTitles(fdbTel, app_settings);
  field_titles_known = app_settings.field_titles;
}

void TDm::RestructureDatabase() {
  // An older database gets what this version needs at its first connection, marker or not: an
  // office upgrades one desk at a time and every desk must find the generator there.
  try {
    UpgradeSchema(fdbTel);
  } catch (const db::DbError&) {
    // Quiet like every connection failure; a missing generator makes new rows fail visibly.
  }
}

void TDm::DisconnectDatabase() {
  if (opening_.joinable()) FinishOpeningInBackground();
  fdbTel.Close();
  keeper_->Stop();
}

bool TDm::MarkRestructure(const QString& file_name) {
  const QString path = AppPath(std::nullopt, file_name);
  if (QFile::exists(path)) QFile::remove(path);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.close();
  return true;
}

bool TDm::RunRestructure(const QString& file_name) {
  const QString path = AppPath(QString(), file_name);
  if (!QFile::exists(path)) return true;
  if (!ConnectDatabase()) return false;
  // ConnectDatabase has run the restructure statements (RestructureDatabase) on this connection.
  DisconnectDatabase();
  QFile::remove(path);
  return true;
}

void TDm::LoadSettings(AppSettings& settings) {
  LoadAppSettings(settings);
  // An opening in the background leaves this desk's titles for LoadDeferredFieldTitles; waiting
  // for it here would hold up the window being built meanwhile.
  if (opening_.joinable() && &settings == &app_settings) return;
  if (ConnectDatabase()) LoadFieldTitles(fdbTel, settings);
  field_titles_known = settings.field_titles;
  if (&settings == &app_settings) titles_deferred_ = false;
}

bool TDm::SaveSettings(const AppSettings& settings) {
  if (!SaveAppSettings(settings)) return false;
  // Titles never read cannot have been changed here.
  if (!titles_deferred_ && settings.field_titles != field_titles_known) {
    if (ConnectDatabase()) SaveFieldTitles(fdbTel, settings, &field_titles_known);
    field_titles_known = settings.field_titles;
  }
  return true;
}
