#pragma once
// One telephone line for the recorder's systemd units, made by root for the service account: the
// line's application folder (BASE itself for vespermallow-recorder.service, BASE/LINE for
// vespermallow-recorder@LINE), owned by the account and closed to everyone else, with its settings
// (input device by name, recordings folder, the database: a local one made here, or one on a
// Firebird server with an owner-only account file). Running it again on an existing line puts
// owners and modes right and writes the settings given; a database is never replaced.
//
// Modes: folders 0750, files 0600 (the account file and the database always). With an office
// group, folders are that group's with the setgid bit (2750) and the settings and recordings
// files 0640: the programs then make their files readable by that group (user_app_folder.h).

#include "db/credentials.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ServiceLineRequest {
  QString base = QStringLiteral("/srv/vespermallow");
  QString line;        // empty: the one-line unit on BASE itself
  QString account = QStringLiteral("vespermallow");
  QString group;       // the office's group that may read recordings; empty: none
  QString input_name;  // empty: the system's default input
  QString recordings;  // empty: the line folder's DataVoice/
  QString server;      // HOST or HOST/PORT; empty: a local database in the line folder
  QString server_folder;  // the database's folder as the server sees it
  std::optional<DatabaseCredentials> credentials;  // for a server; empty: keep the line's file
};

struct ServiceLineOutcome {
  bool ok = false;
  QString folder;        // the line's application folder, ending in "/"
  QString unit;          // vespermallow-recorder.service or vespermallow-recorder@LINE.service
  QStringList messages;  // Korean, for the administrator: what was made, or why not
  QStringList commands;  // what to run next, one command a line
};

// True for a line name that is a plain folder and instance name: letters, digits, '-' and '_',
// at most 64, not starting with '-'.
bool IsValidLineName(const QString& line);

// Checks the request (account, group, names, the server database opened with the account) before
// anything is made. Must run as root.
ServiceLineOutcome SetUpServiceLine(const ServiceLineRequest& request);

// The account of the file given to the setup (another line's System/dbaccount.ini): it must be
// closed to everyone but its owner. nullopt with *why (Korean) otherwise.
std::optional<DatabaseCredentials> ReadAccountFile(const QString& path, QString* why);
