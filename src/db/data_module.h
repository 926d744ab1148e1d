#pragma once
// The data module: the program's one database connection `fdbTel` with its read transaction
// `ftrTel` and update transaction `ftrTel_update`, and the settings records every window shares
// (read here once, at the start; the windows change and save them).
// The program makes exactly one, first thing at start-up, keeps it until the end and hands it
// (or the piece they use) to its windows:
//
//   TDm dm;                      // zeroes the records, loads AppSettings + field titles
//                                // (the first ConnectDatabase), the database location, the
//                                // web links and the office profile
//   TDm dm(TDm::kOpenInBackground);  // the same, but the connection opens on a thread of its own
//                                // while the caller goes on (the program builds its window);
//                                // the first ConnectDatabase waits for it; the titles wait for
//                                // LoadDeferredFieldTitles
//   dm.ConnectDatabase();        // anywhere later: false when the database cannot be opened
//   db::DataSet ds(dm.fdbTel);   // reads in ftrTel, changes in ftrTel_update, committed at once
//
// Connection failures are quiet: ConnectDatabase returns false, leaves "restruct.rbd" in the
// application folder, and the callers skip their database work. A connection that broke (server
// restarted, network dropped) is noticed at its next use and opened again by the keeper
// (connection_keeper.h), with growing pauses; keeper().restored() says when it is back. For a server the account comes
// from credentials.h; a local file opens through the embedded engine without one.

#include "config/app_settings.h"
#include "config/database_location.h"
#include "config/office_profile.h"
#include "config/update_source.h"
#include "db/connection_keeper.h"
#include "db/database.h"
#include "db/item_picker_record.h"

#include <QString>

#include <array>
#include <memory>
#include <thread>

inline constexpr const char* kRestructureMarker = "restruct.rbd";

class TDm {
 public:
  enum OpenMode { kOpenAtOnce, kOpenInBackground };
  explicit TDm(OpenMode mode = kOpenAtOnce);
  ~TDm();
  TDm(const TDm&) = delete;
  TDm& operator=(const TDm&) = delete;

  db::Database fdbTel;
  db::Transaction ftrTel{fdbTel, db::Transaction::Kind::Read};
  db::Transaction ftrTel_update{fdbTel, db::Transaction::Kind::Update};

  AppSettings app_settings;
  // The field titles as this desk last read or wrote them. SaveSettings writes FTITLE only when
  // the titles it is given differ (the user changed them): saving the other settings (the Auto box,
  // closing) must not put this desk's old titles back over those another desk has changed since.
  std::array<FixedText<42>, 10> field_titles_known{};
  DatabaseLocation database_location;
  OfficeProfile office_profile;  // its `update` member is the UpdateSource (version.ini)
  WebLinks web_links;
  ItemPickerSpec group_picker;  // kind 1, customer groups
  ItemPickerSpec state_picker;  // kind 2, call states

  // Opens the connection when it is not open (reloading DatabaseLocation first). False, with the
  // restructure marker made, when it cannot be opened, and false at once while the keeper pauses
  // between its attempts. Never raises, never shows anything. Waits for an opening in the
  // background first: until then nothing may use fdbTel.
  bool ConnectDatabase();
  // True while the connection is still being opened in the background.
  bool OpeningInBackground() const { return opening_.joinable(); }
  // Closes the connection on purpose (the keeper stops trying until the next ConnectDatabase).
  void DisconnectDatabase();
  ConnectionKeeper& keeper() { return *keeper_; }
  // Adds what this version needs to a database made by an older one (schema_upgrade.h); run by
  // every successful ConnectDatabase, so also by the restructure step.
  void RestructureDatabase();

  // Creates (or empties) the file in the application folder; true when that worked.
  bool MarkRestructure(const QString& file_name);
  // The start-up step: nothing to do without the marker; otherwise connect (false, marker kept,
  // on failure), disconnect and remove the marker.
  bool RunRestructure(const QString& file_name = QString::fromLatin1(kRestructureMarker));

  // The settings as a whole: LoadAppSettings then LoadFieldTitles; SaveAppSettings then, only when
  // that succeeded and the titles were changed, SaveFieldTitles. SaveSettings returns SaveAppSettings' result.
  void LoadSettings(AppSettings& settings);
  bool SaveSettings(const AppSettings& settings);
  // An opening in the background leaves this desk's field titles unread (nothing in the main
  // window shows them): the first call after it reads them. The program calls it once its window
  // is up; until then SaveSettings leaves the database's titles alone.
  void LoadDeferredFieldTitles();

 private:
  // ConnectDatabase's steps: what is read first (location, account), the opening with the
  // restructure statements (on the opening thread for an opening in the background: they use only
  // statements and transactions of their own), and what the caller's thread does after it (the
  // restructure marker when it failed; the keeper).
  void PrepareConnection();
  bool OpenPrepared();
  void ReportConnection(bool opened);
  void WatchConnection();
  void FinishOpeningInBackground();
  // Prepares the recent-call list's select once and drops it: the engine keeps the call table's
  // description it read, so the window's first query does not wait for it.
  void PrepareRecentCallsSelect(int limit);

  std::unique_ptr<ConnectionKeeper> keeper_;
  std::thread opening_;
  bool opened_in_background_ = false;
  bool titles_deferred_ = false;
};
