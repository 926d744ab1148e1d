#pragma once
// The application folder of an installed program. Installed from the package the program lives in
// /usr/bin, which is neither the user's nor writable: the application folder is then the user's own,
// VESPERMALLOW_HOME when set, else ~/Vespermallow. A folder that is not there yet (or is empty) is
// made on the first start with an empty database, as vespermallow-setup makes one; an existing
// folder is never touched.

#include <QString>

struct UserAppFolder {
  QString folder;   // the application folder in use, ending in "/"
  bool created = false;
  QString error;    // Korean, when the folder could not be made
};

// True for a program folder that is a system folder (under /usr, or not writable by the user).
bool IsSystemProgramFolder(const QString& folder);

// Files the programs make (recordings, backups, the journal, settings) are closed to other users
// (umask 0077): calls are private. An office that wants a group to read them gives the
// application folder to that group with the setgid bit (vespermallow-setup --group): files made
// there then belong to the group and are readable by it (umask 0027), never writable.
void SetFileCreationMask(const QString& folder);

// Sets VESPERMALLOW_HOME to ~/Vespermallow for an installed program that has none, then makes the
// application folder when it is new, with SetFileCreationMask applied to it. Call before anything
// reads the settings.
UserAppFolder PrepareUserAppFolder();
