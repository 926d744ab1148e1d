#pragma once
// Internal to src/db: the embedded engine's search for the ICU libraries, made cheap.
//
// The engine finds its ICU by trying every version it knows, 4.0 up to 79.x, three spellings each
// (libicuuc.so.5, libicuuc.so.5_2, libicuuc.so.52), until one loads: a few hundred dlopen calls
// that fail, each a search through every library folder, at every start of the program (tens of
// milliseconds on an idle machine, seconds on a busy one). Neither firebird.conf nor fbintl.conf
// changes that search (their ICU settings are for collations). So this process's dlopen answers
// the guesses itself: an ICU library name that no library folder holds fails at once (through a
// path that cannot exist, so the C library's error text is set as usual); every other name, and
// the installed ICU, goes to the C library's dlopen unchanged. No library in this program's
// process has a run path of its own, so loading through this function finds what the caller would.

namespace db::icu_lookup {

// Lists the ICU libraries of the library folders, before the engine starts (once per process).
void Prepare();

// ICU library names refused so far (for tests).
int RefusedGuesses();

}  // namespace db::icu_lookup
