#pragma once
// Helpers for the pick-list and customer-list window tests: rows written and read straight
// through queries of their own, and UI texts as CP949.

#include "config/cp949.h"
#include "db/database.h"
#include "db/query.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

inline std::string Cp(const char* utf8) { return cp949::FromQString(QString::fromUtf8(utf8)).value(); }

inline void InsertItem(db::Database& database, const std::string& oid, int kind, const std::string& doc,
                       std::int64_t sortno) {
  db::Query q(database);
  q.SetSQL("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES (:OID, :K, :DOC, :S)");
  q.SetParam("OID", oid);
  q.SetParam("K", kind);
  q.SetParam("DOC", doc);
  q.SetParam("S", db::Value(sortno));
  q.Exec();
}

// (DOC as QString, SORTNO) of one kind, in list order (ties by OID), read in a fresh transaction.
inline std::vector<std::pair<QString, std::int64_t>> ItemRows(db::Database& database, int kind) {
  db::Transaction t(database, db::Transaction::Kind::Read);
  db::Query q(database, t);
  q.SetSQL("SELECT DOC, SORTNO FROM ITEMS WHERE ITEMOID = :K ORDER BY SORTNO, OID");
  q.SetParam("K", kind);
  q.Exec();
  std::vector<std::pair<QString, std::int64_t>> rows;
  for (; !q.Eof(); q.Next())
    rows.emplace_back(cp949::ToQString(q.FieldByName("DOC").AsString()), q.FieldByName("SORTNO").AsInteger());
  q.Close();
  return rows;
}

inline std::vector<QString> Docs(const std::vector<std::pair<QString, std::int64_t>>& rows) {
  std::vector<QString> docs;
  for (const auto& r : rows) docs.push_back(r.first);
  return docs;
}

// From here on an unanswered message box returns its most cautious answer at once instead of
// waiting for a click that never comes; what it said is kept for ShownBoxes.
inline void ScriptMessageBoxes() {
  message_box::QueueAnswer(QMessageBox::Ok);
  message_box::Inform(nullptr, QString(), QString());
  message_box::TakeShown();
}

// The boxes shown since the last call, after letting deferred ones appear.
inline QStringList ShownBoxes() {
  QApplication::processEvents();
  QApplication::processEvents();
  return message_box::TakeShown();
}

// The top-level modal window of the given class once it appears, or null.
template <typename T>
T* WaitForModal(int timeout_ms = 5000) {
  T* found = nullptr;
  WaitUntil(
      [&] {
        found = qobject_cast<T*>(QApplication::activeModalWidget());
        return found != nullptr;
      },
      timeout_ms);
  return found;
}
