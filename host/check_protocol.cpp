/*
 * Converts between the check's records and lines of text, and between call or state structures and
 * records. EncodeRecord escapes the separators inside fields, so DecodeRecord can split on bare
 * tabs. The record builders and their readers agree on field order alone, with no names in the
 * line, so a change to one side needs the same change in the other. The readers go through
 * FieldReader, which gathers errors while reading and is asked once at the end.
 */
#include "host/check_protocol.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "host/byte_escape.hpp"

namespace tbp::host {

namespace {

// Gives -1 for a character that is no hex digit, which DecodeRecord uses to tell an escape from a
// plain percent sign.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strict: the whole text must be one number that fits T. Empty text, "12x", or "70000" for a
// 16-bit field all give nullopt.
template <typename T>
std::optional<T> Number(const std::string& text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads the fields of a record in order; any field missing or not a number spoils it.
class FieldReader {
 public:
  // Holds a reference to the fields, so the vector must outlive the reader.
  FieldReader(const std::vector<std::string>& fields, std::size_t first)
      : fields_(fields), at_(first) {}
  // Past the end it returns an empty text and marks the record as spoiled, so callers can read on
  // without a check after each field.
  std::string Text() {
    if (at_ >= fields_.size()) {
      ok_ = false;
      return {};
    }
    return fields_[at_++];
  }
  // A field that does not parse yields T{} and clears ok_, which is never set again.
  template <typename T>
  T Get() {
    const auto value = Number<T>(Text());
    if (!value) ok_ = false;
    return value.value_or(T{});
  }
  bool Flag() { return Get<int>() != 0; }
  // Leftover fields count as an error too, so a record longer than expected is refused.
  bool ok() const { return ok_ && at_ == fields_.size(); }

 private:
  const std::vector<std::string>& fields_;
  std::size_t at_;
  bool ok_ = true;
};

// Appends six fields in the order in which ReadState takes them back.
void AddState(std::vector<std::string>& fields, const THostState& state) {
  fields.insert(
      fields.end(),
      {std::to_string(state.x87), std::to_string(state.mxcsr), std::to_string(state.threadPriority),
       std::to_string(state.priorityClass), state.directory, std::to_string(state.errorMode)});
}

THostState ReadState(FieldReader& reader) {
  THostState state;
  state.x87 = reader.Get<std::uint16_t>();
  state.mxcsr = reader.Get<std::uint32_t>();
  state.threadPriority = reader.Get<int>();
  state.priorityClass = reader.Get<std::uint32_t>();
  state.directory = reader.Text();
  state.errorMode = reader.Get<std::uint32_t>();
  return state;
}

}  // namespace

// The percent sign is escaped as well, or a field that holds "%09" as typed would come back as a
// tab. For example, "50%" followed by a tab is written as "50%25%09". Bytes from 128 up go through
// unchanged. No fields at all give a bare line break, which reads back as one empty field.
std::string EncodeRecord(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    for (const char c : fields[i]) {
      const auto byte = static_cast<unsigned char>(c);
      if (IsControlByte(byte) || c == '%') {
        line += NumberedByte("%%%02X", byte);
      } else {
        line += c;
      }
    }
  }
  return line + '\n';
}

// Starts with one field, so the result is never empty, and each tab opens another, so empty fields
// are kept.
std::vector<std::string> DecodeRecord(std::string_view line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      // Two hex digits must follow for an escape: "%41" becomes 4 * 16 + 1 = 65, the letter A.
      // Otherwise the percent sign stays as it is.
      fields.emplace_back();
    } else if (c == '%' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 &&
               HexDigit(line[i + 2]) >= 0) {
      fields.back() += static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
      // A bare carriage return can be dropped as part of the line break, because one that belongs
      // to a field arrives as %0D.
      i += 2;
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

// An optional message takes two fields, a flag and the text, so that an empty message stays
// distinct from none.
std::vector<std::string> CallRecord(const TCallSeen& call) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", call.seconds);
  return {"call",
          call.macro,
          call.paramLabel,
          call.returned ? "1" : "0",
          call.threadEnded ? "1" : "0",
          std::to_string(call.threadExitCode),
          seconds,
          call.completed ? "1" : "0",
          std::to_string(call.result),
          std::to_string(call.setTextCalls),
          std::to_string(call.setTextCode),
          call.raised ? "1" : "0",
          std::to_string(call.code),
          std::to_string(call.flags),
          std::to_string(call.argumentCount),
          call.message ? "1" : "0",
          call.message.value_or(""),
          call.messageInStack ? "1" : "0",
          call.messageLater ? "1" : "0",
          call.messageLater.value_or(""),
          std::to_string(call.resultReferences),
          std::to_string(call.paramReferences)};
}

// Reads all fields in CallRecord's order and tests the reader at the end, so a half-filled call is
// discarded and not returned.
std::optional<TCallSeen> ReadCallRecord(const std::vector<std::string>& fields) {
  if (fields.empty() || fields[0] != "call") return std::nullopt;
  FieldReader reader(fields, 1);
  TCallSeen call;
  call.macro = reader.Text();
  call.paramLabel = reader.Text();
  call.returned = reader.Flag();
  call.threadEnded = reader.Flag();
  call.threadExitCode = reader.Get<std::uint32_t>();
  const std::string seconds = reader.Text();
  // Unlike the other numbers, this one is not validated: text that strtod cannot read counts as 0
  // seconds.
  call.seconds = std::strtod(seconds.c_str(), nullptr);
  call.completed = reader.Flag();
  call.result = reader.Get<std::int32_t>();
  call.setTextCalls = reader.Get<int>();
  call.setTextCode = reader.Get<std::int32_t>();
  call.raised = reader.Flag();
  call.code = reader.Get<std::uint32_t>();
  call.flags = reader.Get<std::uint32_t>();
  call.argumentCount = reader.Get<std::uint32_t>();
  const bool hasMessage = reader.Flag();
  // Read even when the flag is 0, since the field is there either way and the later ones would
  // shift.
  std::string message = reader.Text();
  if (hasMessage) call.message = std::move(message);
  call.messageInStack = reader.Flag();
  const bool hasLater = reader.Flag();
  std::string later = reader.Text();
  if (hasLater) call.messageLater = std::move(later);
  call.resultReferences = reader.Get<int>();
  call.paramReferences = reader.Get<int>();
  if (!reader.ok()) return std::nullopt;
  return call;
}

// Gives 14 fields: the kind, the call, then six for the state before and six for the state after.
std::vector<std::string> StateRecord(const TStateSeen& state) {
  std::vector<std::string> fields = {"state", state.call};
  AddState(fields, state.before);
  AddState(fields, state.after);
  return fields;
}

std::optional<TStateSeen> ReadStateRecord(const std::vector<std::string>& fields) {
  if (fields.empty() || fields[0] != "state") return std::nullopt;
  FieldReader reader(fields, 1);
  TStateSeen state;
  state.call = reader.Text();
  state.before = ReadState(reader);
  state.after = ReadState(reader);
  if (!reader.ok()) return std::nullopt;
  return state;
}

// Four fields per copy, the grouping that CheckJudge checks and unpacks. The bytes may hold zeros
// or tabs, as EncodeRecord escapes them later.
std::vector<std::string> BufferRecord(std::string_view exportName,
                                      const std::vector<TCopySeen>& copies) {
  std::vector<std::string> fields = {"buffer", std::string(exportName)};
  for (const TCopySeen& copy : copies) {
    fields.insert(fields.end(), {copy.nullBuffer ? "1" : "0", std::to_string(copy.size),
                                 std::to_string(copy.returned), copy.bytes});
  }
  return fields;
}

}  // namespace tbp::host
