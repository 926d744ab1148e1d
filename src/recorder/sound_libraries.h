#pragma once
// The sound file, resampling, spectrum and line-signal libraries (libsndfile, libsamplerate, FFTW,
// spandsp) are loaded the first time one of their functions is called rather than linked: linked,
// they and the codec and image libraries they bring (FLAC, Vorbis, Opus, MP3, TIFF, JPEG, WebP,
// ...; seventeen in all) would be loaded and bound by every start before the window could show,
// though nothing needs them until the first sound is handled. Their functions keep their own
// names and prototypes (sound_libraries.cpp defines them as forwarders), so callers use the
// libraries' headers as usual.
// A library that cannot be loaded ends the process with a message (required_library.h).

// Loads all four now, so that their first use later costs nothing (any thread; once per process).
void LoadSoundLibraries();
