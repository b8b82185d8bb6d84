#pragma once

#include <initializer_list>

namespace varimux::testing {

// True when the tests run under Wine, which lacks a few Windows calls; tests of those
// calls are skipped there.
bool runningUnderWine();

// The C runtime's standard streams pass bytes as they are; on Windows they would
// otherwise turn CR LF into LF on the way in and LF into CR LF on the way out.
void useBinaryStandardStreams();

// Runs the program of words[0] with the words in a process group of its own within the
// caller's session, as a shell with job control starts a job; returns only when it cannot
// (with the status a shell gives then). POSIX only.
int runAsJob(char** words);

// Calls report with each of the signals as it comes. On POSIX it is called from a thread
// that waits for them, not from a handler: a sanitizer's runtime may defer a handler until
// a blocked read returns, and a server that reports only once its next line comes would
// hold up a test that waits for the report before it sends that line.
void reportSignals(std::initializer_list<int> signals, void (*report)(int signal));

// Sets a variable of this process's environment, which the programs it starts inherit.
void setEnvironment(const char* name, const char* value);

}  // namespace varimux::testing
