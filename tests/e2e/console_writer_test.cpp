// The tools' console writer (common/console.hpp) as this program's own code: the console
// functions it calls are replaced in this program's import table, so the test sees every piece
// written and every console attached without a real console (Wine gives a program under the
// test command none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.hpp"
#include "e2e.hpp"
#include "import_entry.hpp"

using namespace tbp::e2e;

namespace {

// What the stand-ins saw, and what they answer.
struct TConsoleSeen {
  HANDLE console = nullptr;  // the handle the stand-ins take for a console
  std::vector<std::wstring> pieces;
  int attaches = 0;
  DWORD attachedTo = 0;
  HANDLE opened = nullptr;  // what opening CONOUT$ gives
};
TConsoleSeen seen;

BOOL WINAPI FakeGetConsoleMode(HANDLE handle, LPDWORD mode) {
  if (handle != seen.console) return FALSE;
  *mode = ENABLE_PROCESSED_OUTPUT;
  return TRUE;
}

BOOL WINAPI FakeWriteConsoleW(HANDLE handle, const VOID* text, DWORD count, LPDWORD written,
                              LPVOID) {
  if (handle != seen.console) return FALSE;
  seen.pieces.emplace_back(static_cast<const wchar_t*>(text), count);
  *written = count;
  return TRUE;
}

BOOL WINAPI FakeAttachConsole(DWORD process) {
  ++seen.attaches;
  seen.attachedTo = process;
  return TRUE;
}

using TCreateFileW = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                     HANDLE);
TCreateFileW realCreateFileW = nullptr;

HANDLE WINAPI FakeCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE templateFile) {
  if (lstrcmpiW(name, L"CONOUT$") == 0) return seen.opened;
  return realCreateFileW(name, access, share, security, disposition, flags, templateFile);
}

// The writer's console functions replaced in this program's import table, and its standard
// handles put back, for one test.
class ConsoleStandIn {
 public:
  ConsoleStandIn()
      : output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        error_(GetStdHandle(STD_ERROR_HANDLE)),
        mode_(Module(), "kernel32.dll", "GetConsoleMode",
              reinterpret_cast<void*>(&FakeGetConsoleMode)),
        write_(Module(), "kernel32.dll", "WriteConsoleW",
               reinterpret_cast<void*>(&FakeWriteConsoleW)),
        attach_(Module(), "kernel32.dll", "AttachConsole",
                reinterpret_cast<void*>(&FakeAttachConsole)),
        create_(Module(), "kernel32.dll", "CreateFileW",
                reinterpret_cast<void*>(&FakeCreateFileW)) {
    realCreateFileW = reinterpret_cast<TCreateFileW>(create_.original());
    seen = {};
    seen.console = console_;
    seen.opened = opened_;
  }
  ~ConsoleStandIn() {
    SetStdHandle(STD_OUTPUT_HANDLE, output_);
    SetStdHandle(STD_ERROR_HANDLE, error_);
    CloseHandle(console_);
    CloseHandle(opened_);
    CloseHandle(other_);
  }
  ConsoleStandIn(const ConsoleStandIn&) = delete;
  ConsoleStandIn& operator=(const ConsoleStandIn&) = delete;

  HANDLE console() const { return console_; }
  HANDLE opened() const { return opened_; }
  HANDLE other() const { return other_; }

 private:
  static HMODULE Module() { return GetModuleHandleA(nullptr); }
  // Handles of the test's own: one the stand-ins take for a console, the one opening CONOUT$
  // gives, and one that is no console (as a file's or a pipe's).
  static HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

  HANDLE output_;
  HANDLE error_;
  HANDLE console_ = NewEvent();
  HANDLE opened_ = NewEvent();
  HANDLE other_ = NewEvent();
  ReplacedImport mode_;
  ReplacedImport write_;
  ReplacedImport attach_;
  ReplacedImport create_;
};

std::wstring Joined(const std::vector<std::wstring>& pieces) {
  std::wstring whole;
  for (const std::wstring& piece : pieces) whole += piece;
  return whole;
}

}  // namespace

// A console takes the text in pieces of at most 8,192 UTF-16 units; none ends between the two
// halves of a surrogate pair, wherever the pair lies against the piece's end, and together they
// are the whole text.
TEST(ConsoleWriter, PiecesNeverSplitASurrogatePair) {
  const std::string pair = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  const struct {
    const char* what;
    std::string text;
  } rows[] = {
      {"a pair across the first piece's end", std::string(8191, 'a') + pair + "b"},
      {"a pair ending the first piece", std::string(8190, 'a') + pair + "b"},
      {"a pair starting the second piece", std::string(8192, 'a') + pair},
      {"pairs only",
       [&] {
         std::string text;
         for (int i = 0; i < 3 * 8192 / 2 + 1; ++i) text += pair;
         return text;
       }()},
      {"a pair across each of three piece ends", std::string(8191, 'a') + pair +
                                                     std::string(8190, 'b') + pair +
                                                     std::string(8190, 'c') + pair},
      {"a short text", "short " + pair},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const ConsoleStandIn standIn;
    SetStdHandle(STD_OUTPUT_HANDLE, standIn.console());
    ASSERT_EQ(tbp::WriteText(tbp::TStandardStream::Output, row.text), 0u);
    std::wstring expected(row.text.size(), L'\0');
    expected.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, row.text.data(), static_cast<int>(row.text.size()),
                            expected.data(), static_cast<int>(expected.size()))));
    EXPECT_EQ(Joined(seen.pieces), expected);
    for (std::size_t i = 0; i < seen.pieces.size(); ++i) {
      const std::wstring& piece = seen.pieces[i];
      ASSERT_FALSE(piece.empty()) << i;
      EXPECT_LE(piece.size(), 8192u) << i;
      EXPECT_FALSE(IS_HIGH_SURROGATE(piece.back())) << i;
      EXPECT_FALSE(IS_LOW_SURROGATE(piece.front())) << i;
    }
  }
}

// A stream without a handle is pointed at the parent's console, whichever of the two it is and
// whether the other has one or not; a stream that has a handle keeps it; with both there, no
// console is attached at all.
TEST(ConsoleWriter, EachMissingStreamAloneAttachesTheParentsConsole) {
  const struct {
    const char* what;
    bool outputMissing, errorMissing;
  } rows[] = {
      {"standard error alone missing", false, true},
      {"standard output alone missing", true, false},
      {"both missing", true, true},
      {"neither missing", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
      const ConsoleStandIn standIn;
      SetStdHandle(STD_OUTPUT_HANDLE, row.outputMissing ? missing : standIn.other());
      SetStdHandle(STD_ERROR_HANDLE, row.errorMissing ? missing : standIn.other());
      tbp::UseParentConsoleForMissingStreams();
      const bool anyMissing = row.outputMissing || row.errorMissing;
      EXPECT_EQ(seen.attaches, anyMissing ? 1 : 0);
      if (anyMissing) {
        EXPECT_EQ(seen.attachedTo, static_cast<DWORD>(ATTACH_PARENT_PROCESS));
      }
      EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE),
                row.outputMissing ? standIn.opened() : standIn.other());
      EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE),
                row.errorMissing ? standIn.opened() : standIn.other());
    }
  }
}
