#include "winfw/MessageMap.h"

namespace winfw {

const MessageMapEntry *MessageMap::Find(UINT message, WPARAM wParam) const
{
  for (size_t i = 0; i < count; ++i) {
    const MessageMapEntry &entry = entries[i];
    if (entry.message != message) continue;
    if (message == WM_COMMAND && (entry.controlId != LOWORD(wParam) || entry.notifyCode != HIWORD(wParam))) {
      continue;
    }
    return &entry;
  }
  return nullptr;
}

}  // namespace winfw
