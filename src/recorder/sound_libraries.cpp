/*
 * Defines each libsndfile, libsamplerate, FFTW and spandsp function the program calls as an extern
 * "C" forwarder under the library's own name and prototype. Each library handle is a
 * function-local static, opened by OpenRequiredLibrary on its first use. Each forwarder keeps its
 * own static pointer, found by RequiredFunction on that forwarder's first call, and from then on
 * simply calls through it. LoadSoundLibraries touches every handle up front, so a later first use
 * does not pay for opening a library.
 */
#include "recorder/sound_libraries.h"

#include "config/required_library.h"

#include <fftw3.h>
#include <samplerate.h>
#include <sndfile.h>
#include <spandsp.h>


namespace {

// Each library's handle, opened on first need (thread-safe: a function-local static each).
void* Sndfile() {
  // Opened by its versioned soname, so the dynamic loader picks the file, as it would for a linked
  // library.
  static void* const handle = OpenRequiredLibrary("libsndfile.so.1");
  return handle;
}
void* Samplerate() {
  static void* const handle = OpenRequiredLibrary("libsamplerate.so.0");
  return handle;
}
void* Fftw() {
  static void* const handle = OpenRequiredLibrary("libfftw3.so.3");
  return handle;
}
void* Spandsp() {
  static void* const handle = OpenRequiredLibrary("libspandsp.so.2");
  return handle;
}

}  // namespace

// C++ runs each static's initialiser once even when threads race here, so a concurrent first use
// waits for the same open rather than opening the library twice.
void LoadSoundLibraries() {
  Sndfile();
  Samplerate();
  Fftw();
  Spandsp();
}

// Each forwarder finds its function once (a function-local static) and calls it.
#define VM_REAL(library, name) \
  static const auto real = RequiredFunction<decltype(&::name)>(library(), #name)

extern "C" {

// decltype(&::name) takes the pointer type from the library header's declaration, so `real` is
// called with exactly that prototype. #name gives the symbol's name, which is looked up through
// that library's handle.
SNDFILE* sf_open(const char* path, int mode, SF_INFO* info) {
  VM_REAL(Sndfile, sf_open);
  return real(path, mode, info);
}
SNDFILE* sf_open_fd(int fd, int mode, SF_INFO* info, int close_desc) {
  VM_REAL(Sndfile, sf_open_fd);
  return real(fd, mode, info, close_desc);
}
// Called with a null file for errors from sf_open, and passed on unchanged.
const char* sf_strerror(SNDFILE* file) {
  VM_REAL(Sndfile, sf_strerror);
  return real(file);
}
int sf_command(SNDFILE* file, int command, void* data, int size) {
  VM_REAL(Sndfile, sf_command);
  return real(file, command, data, size);
}
sf_count_t sf_seek(SNDFILE* file, sf_count_t frames, int whence) {
  VM_REAL(Sndfile, sf_seek);
  return real(file, frames, whence);
}
sf_count_t sf_readf_short(SNDFILE* file, short* to, sf_count_t frames) {
  VM_REAL(Sndfile, sf_readf_short);
  return real(file, to, frames);
}
sf_count_t sf_writef_short(SNDFILE* file, const short* from, sf_count_t frames) {
  VM_REAL(Sndfile, sf_writef_short);
  return real(file, from, frames);
}
// LoadSoundFile reads through this forwarder, so its first call also opens libsndfile unless
// LoadSoundLibraries ran earlier.
sf_count_t sf_readf_float(SNDFILE* file, float* to, sf_count_t frames) {
  VM_REAL(Sndfile, sf_readf_float);
  return real(file, to, frames);
}
sf_count_t sf_writef_float(SNDFILE* file, const float* from, sf_count_t frames) {
  VM_REAL(Sndfile, sf_writef_float);
  return real(file, from, frames);
}
int sf_close(SNDFILE* file) {
  VM_REAL(Sndfile, sf_close);
  return real(file);
}

SRC_STATE* src_new(int converter, int channels, int* error) {
  VM_REAL(Samplerate, src_new);
  return real(converter, channels, error);
}
// Returns whatever the library returns for the state it was given.
SRC_STATE* src_delete(SRC_STATE* state) {
  VM_REAL(Samplerate, src_delete);
  return real(state);
}
int src_process(SRC_STATE* state, SRC_DATA* data) {
  VM_REAL(Samplerate, src_process);
  return real(state, data);
}
// The first call opens libsamplerate when LoadSoundLibraries has not run before it.
int src_simple(SRC_DATA* data, int converter, int channels) {
  VM_REAL(Samplerate, src_simple);
  return real(data, converter, channels);
}
int src_reset(SRC_STATE* state) {
  VM_REAL(Samplerate, src_reset);
  return real(state);
}
const char* src_strerror(int error) {
  VM_REAL(Samplerate, src_strerror);
  return real(error);
}

// Memory from fftw_malloc is released through the fftw_free forwarder below, which goes to the
// same library handle.
void* fftw_malloc(size_t n) {
  VM_REAL(Fftw, fftw_malloc);
  return real(n);
}
void fftw_free(void* p) {
  VM_REAL(Fftw, fftw_free);
  real(p);
}
fftw_plan fftw_plan_dft_r2c_1d(int n, double* in, fftw_complex* out, unsigned flags) {
  VM_REAL(Fftw, fftw_plan_dft_r2c_1d);
  return real(n, in, out, flags);
}
// The const is part of the header's prototype, which the forwarder must match.
void fftw_execute(const fftw_plan plan) {
  VM_REAL(Fftw, fftw_execute);
  real(plan);
}
void fftw_destroy_plan(fftw_plan plan) {
  VM_REAL(Fftw, fftw_destroy_plan);
  real(plan);
}

// The spandsp receivers keep the caller's callback and user_data and call them from inside the
// library.
dtmf_rx_state_t* dtmf_rx_init(dtmf_rx_state_t* s, digits_rx_callback_t callback, void* user_data) {
  VM_REAL(Spandsp, dtmf_rx_init);
  return real(s, callback, user_data);
}
int dtmf_rx(dtmf_rx_state_t* s, const int16_t amp[], int samples) {
  VM_REAL(Spandsp, dtmf_rx);
  return real(s, amp, samples);
}
int dtmf_rx_free(dtmf_rx_state_t* s) {
  VM_REAL(Spandsp, dtmf_rx_free);
  return real(s);
}
// The `standard` value is passed through unchanged to spandsp.
adsi_rx_state_t* adsi_rx_init(adsi_rx_state_t* s, int standard, put_msg_func_t put_msg, void* user_data) {
  VM_REAL(Spandsp, adsi_rx_init);
  return real(s, standard, put_msg, user_data);
}
int adsi_rx(adsi_rx_state_t* s, const int16_t amp[], int len) {
  VM_REAL(Spandsp, adsi_rx);
  return real(s, amp, len);
}
// Like the other forwarders, it looks up its function only on its first call.
int adsi_rx_free(adsi_rx_state_t* s) {
  VM_REAL(Spandsp, adsi_rx_free);
  return real(s);
}

}  // extern "C"
