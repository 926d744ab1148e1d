#pragma once
// The application folder holds "System", "Database" and "DataVoice". It is the folder named by the
// environment variable VESPERMALLOW_HOME when that is set, otherwise the folder of the running
// program, and always ends in "/".

#include <QString>

#include <optional>

QString ApplicationFolder();

// Tests and tools may point the program at another folder; empty returns to the rule above.
void SetApplicationFolderForProcess(const QString& folder);

// A path in the application folder.
//  - no folder: the application folder and the file text unchanged;
//  - a folder (an empty one counts): the application folder and the folder, then, when a file is
//    given, a separator unless the folder ends in one, and the file's name without its folders.
// At most 254 characters.
QString AppPath(const std::optional<QString>& folder, const std::optional<QString>& file);

// Makes the application folder the current directory (before companion programs are started).
bool EnterAppFolder();
