// Answers the setup command's two message boxes from another thread, as a user would.
#pragma once

#include <windows.h>

#include <string>

namespace tbp::e2e {

// Answers the setup command's boxes from another thread: the first with the given action, the
// second with OK. Records the first box's text.
struct BoxAnswerer {
  enum class Action { Yes, No, Cancel, Close };
  Action action;
  std::string questionText;
  std::string questionCaption;
  bool noticeShown = false;
  std::string noticeText;

  // A box counts once it is shown with its text: the dialog shows itself only after its
  // initialisation, so neither the text read nor the answer reaches a box still being made
  // (on a loaded machine FindWindow can see it before that). At most 30 s.
  static HWND WaitForBox(const char* caption) {
    for (int i = 0; i < 1200; ++i) {
      HWND box = FindWindowA("#32770", caption);
      char first[2] = {};
      if (box != nullptr && IsWindowVisible(box) &&
          GetDlgItemTextA(box, 0xFFFF, first, sizeof first) > 0) {
        return box;
      }
      Sleep(25);
    }
    return nullptr;
  }

  static DWORD WINAPI Run(LPVOID self) {
    auto* answerer = static_cast<BoxAnswerer*>(self);
    if (HWND box = WaitForBox("Settings")) {
      char text[512] = {};
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      answerer->questionText = text;
      answerer->questionCaption = "Settings";
      switch (answerer->action) {
        case Action::Yes:
          PostMessageA(box, WM_COMMAND, IDYES, 0);
          break;
        case Action::No:
          PostMessageA(box, WM_COMMAND, IDNO, 0);
          break;
        case Action::Cancel:
          PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
          break;
        case Action::Close:
          PostMessageA(box, WM_CLOSE, 0, 0);
          break;
      }
    }
    if (HWND notice = WaitForBox("Information")) {
      char text[512] = {};
      GetDlgItemTextA(notice, 0xFFFF, text, sizeof text);
      answerer->noticeText = text;
      answerer->noticeShown = true;
      PostMessageA(notice, WM_COMMAND, IDOK, 0);
    }
    return 0;
  }
};

}  // namespace tbp::e2e
