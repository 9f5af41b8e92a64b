// A dialog's message map: a table from a message (and, for commands, a
// control id and notification) to a member handler of the dialog class.
// The adapters below turn each handler signature into one call shape.
#pragma once

#include <windows.h>

#include <cstddef>

class CDialog;

namespace winfw {

// Returns what the dialog procedure returns for the message.
using MessageThunk = INT_PTR (*)(CDialog &dialog, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
  UINT message;
  UINT controlId;  // WM_COMMAND only
  UINT notifyCode;  // WM_COMMAND only
  MessageThunk thunk;
};

struct MessageMap {
  const MessageMapEntry *entries = nullptr;
  size_t count = 0;

  MessageMap() = default;
  template <size_t N>
  explicit MessageMap(const MessageMapEntry (&table)[N]) : entries(table), count(N)
  {
  }

  const MessageMapEntry *Find(UINT message, WPARAM wParam) const;
};

template <class Dialog, void (Dialog::*Handler)()>
MessageMapEntry OnClicked(UINT controlId)
{
  return {WM_COMMAND, controlId, BN_CLICKED, [](CDialog &dialog, WPARAM, LPARAM) -> INT_PTR {
            (static_cast<Dialog &>(dialog).*Handler)();
            return TRUE;
          }};
}

template <class Dialog, void (Dialog::*Handler)(UINT, LPARAM)>
MessageMapEntry OnSysCommand()
{
  return {WM_SYSCOMMAND, 0, 0, [](CDialog &dialog, WPARAM wParam, LPARAM lParam) -> INT_PTR {
            (static_cast<Dialog &>(dialog).*Handler)(static_cast<UINT>(wParam), lParam);
            return TRUE;
          }};
}

template <class Dialog, void (Dialog::*Handler)()>
MessageMapEntry OnPaint()
{
  return {WM_PAINT, 0, 0, [](CDialog &dialog, WPARAM, LPARAM) -> INT_PTR {
            (static_cast<Dialog &>(dialog).*Handler)();
            return TRUE;
          }};
}

// The answer goes back as the dialog procedure's own result.
template <class Dialog, HCURSOR (Dialog::*Handler)()>
MessageMapEntry OnQueryDragIcon()
{
  return {WM_QUERYDRAGICON, 0, 0, [](CDialog &dialog, WPARAM, LPARAM) -> INT_PTR {
            return reinterpret_cast<INT_PTR>((static_cast<Dialog &>(dialog).*Handler)());
          }};
}

}  // namespace winfw
