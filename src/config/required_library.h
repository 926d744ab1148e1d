#pragma once
// A library the program cannot work without, loaded when first needed rather than linked (so a
// start does not load and bind it, and what it brings, before the window can show). Missing, it
// is a broken installation, as a missing linked library was (the program would not have started):
// the first use says so on standard error, in Korean and English, and ends the process.

// The library's handle (dlopen), loading it if need be. Any thread.
void* OpenRequiredLibrary(const char* file);

// A function of it (dlsym).
void* RequiredSymbol(void* library, const char* name);

template <typename Function>
Function RequiredFunction(void* library, const char* name) {
  return reinterpret_cast<Function>(RequiredSymbol(library, name));
}
