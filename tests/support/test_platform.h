#pragma once

namespace varimux::testing {

// True when the tests run under Wine, which lacks a few Windows calls; tests of those
// calls are skipped there.
bool runningUnderWine();

// The C runtime's standard streams pass bytes as they are; on Windows they would
// otherwise turn CR LF into LF on the way in and LF into CR LF on the way out.
void useBinaryStandardStreams();

// Sets a variable of this process's environment, which the programs it starts inherit.
void setEnvironment(const char* name, const char* value);

}  // namespace varimux::testing
