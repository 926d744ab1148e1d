#pragma once
// What the libraries we use print on their own (the sound libraries' probing of cards and
// servers, Qt's warnings about its plugins or a missing runtime folder) is not for the user: it
// looks like errors where nothing is wrong. Such lines come here and are dropped, unless
// VESPERMALLOW_LIBRARY_MESSAGES is set (to anything but 0), which prints them on standard error
// with their source, for finding out what a library did. Our own messages never pass here.

namespace library_messages {

// VESPERMALLOW_LIBRARY_MESSAGES is set.
bool Shown();

// One diagnostic line of a library (`source`: "alsa", "jack", "qt", ...).
void Report(const char* source, const char* text);

// Qt's debug, info and warning messages go to Report; critical and fatal ones still reach
// standard error. Call first thing in main, before the application object.
void InstallQtMessageHandler();

}  // namespace library_messages
