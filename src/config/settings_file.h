#pragma once
// Saving a settings file of the folder "System": the folder is made when the application folder
// exists but "System" does not; a failure reaches the application's error handler as
// "Unable to write to <path>".

class IniFile;

bool SaveSettingsFile(IniFile& ini);
