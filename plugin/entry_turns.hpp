// The order in which calls into the plug-in from several threads at once take their turns: the
// order in which they arrive. A call that has to wait is handed the turn directly by the call
// before it, so no later call overtakes it and it waits only for the calls that arrived before
// it, each bounded in time. A thread that has the turn may enter again (a provider calling back
// into the plug-in). Definitions in entry_turns_win32.cpp.
#pragma once

namespace tbp {

void StartEntryTurns();  // at load, before any call
void StopEntryTurns();   // at unload, after the last call

// Waits for the calling thread's turn; throws std::bad_alloc when the system has no event left
// to wait on.
void EnterTurn();
void LeaveTurn();

// Holds the turn for its scope.
class EntryTurn {
 public:
  EntryTurn() { EnterTurn(); }
  ~EntryTurn() { LeaveTurn(); }
  EntryTurn(const EntryTurn&) = delete;
  EntryTurn& operator=(const EntryTurn&) = delete;
};

}  // namespace tbp
