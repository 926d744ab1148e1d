#pragma once
// Saving a settings file of the folder "System": the folder is made when the application folder
// exists but "System" does not; a failure reaches the application's error handler as
// "Unable to write to <path>". A file made by the save is readable by its owner only.

class IniFile;

bool SaveSettingsFile(IniFile& ini);
