// What the check's worker (a child process that loads the plug-in) tells the parent, which
// judges it: one record per line, its fields separated by tabs, each field with tabs, line
// breaks, other bytes below 32, 127 and '%' written as %XX. Platform-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/conformance.hpp"

namespace tbp::host {

// One record as a line, '\n' included; and back (the line without its '\n').
std::string EncodeRecord(const std::vector<std::string>& fields);
std::vector<std::string> DecodeRecord(std::string_view line);

// One call of a copy export as the worker made it: whether the buffer was null, the size, the
// count returned and the buffer's bytes afterwards up to the last one not kBufferUntouched.
struct TCopySeen {
  bool nullBuffer = false;
  std::int32_t size = 0;
  std::int32_t returned = 0;
  std::string bytes;
};

// Record kinds, with their fields:
//   step POINT WHAT     a step that calls the plug-in begins; POINT is the point it belongs to
//   done                the step returned
//   note TEXT           what the worker does next between steps, for the progress lines
//   load-failed TEXT    the system cannot load the plug-in
//   exports FLAGS...    per export (kExportTable order): by name, by ordinal, same (0 or 1)
//   buffer EXPORT (NULL SIZE RETURNED BYTES)...   the copy calls of the buffer rule
//   skip POINT REASON   a point that cannot run
//   raised POINT WHAT CODE   a structured exception left the export WHAT
//   start STATUS NEEDCONFIG
//   call ...            one TBP_ExecMacro call (CallRecord)
//   calls-end           every call made
//   state ...           the host's state around one export call (StateRecord)
//   memory CALL FAILED CALLS HANDLES BYTES HANDLES BYTES
//   stop                TBP_Finalize returned
//   cycles CYCLES FAILED HANDLES BYTES HANDLES BYTES
//   threads BEFORE AFTER
//   died CODE           an exception nobody handled ends the worker
//   end                 the worker is through
std::vector<std::string> CallRecord(const TCallSeen& call);
std::vector<std::string> StateRecord(const TStateSeen& state);
std::vector<std::string> BufferRecord(std::string_view exportName,
                                      const std::vector<TCopySeen>& copies);
std::optional<TCallSeen> ReadCallRecord(const std::vector<std::string>& fields);
std::optional<TStateSeen> ReadStateRecord(const std::vector<std::string>& fields);

}  // namespace tbp::host
