/*
 * Places text or a picture on the Windows clipboard and keeps track of who must free each handle.
 * A successful SetClipboardData passes the handle to the system; a handle it did not accept is
 * released here, also when the clipboard never opened.
 */
#include "host/win32/clipboard.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/win32/code_page.h"

namespace zubrik::host::win32 {
namespace {

constexpr LCID kJapaneseLocale = 0x0411;

// SetClipboardData wants movable global memory, hence the copy. The lock gives an address only for
// the memcpy and is released before the handle is passed on.
HGLOBAL global_copy(const void* bytes, std::size_t size) {
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return nullptr;
  void* target = GlobalLock(memory);
  if (target == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, bytes, size);
  GlobalUnlock(memory);
  return memory;
}

struct Format {
  UINT id;
  HGLOBAL memory;
};

}  // namespace

bool copy_text_to_clipboard(HWND owner, std::string_view cp932_text) {
  const std::string bytes(cp932_text);
  const std::wstring wide = wide_from_cp932_shown(cp932_text);
  const LCID locale = kJapaneseLocale;
  std::vector<Format> formats{
      {CF_TEXT, global_copy(bytes.c_str(), bytes.size() + 1)},
      {CF_LOCALE, global_copy(&locale, sizeof locale)},
      {CF_UNICODETEXT, global_copy(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t))},
  };
  const bool opened = OpenClipboard(owner) != FALSE;
  if (opened) {
    EmptyClipboard();
    for (Format& format : formats) {
      // A format that could not be allocated or was refused is skipped, and the others are still
      // offered.
      if (format.memory != nullptr && SetClipboardData(format.id, format.memory) != nullptr)
        format.memory = nullptr;  // the clipboard owns it now
    }
    CloseClipboard();
  }
  for (const Format& format : formats) {
    if (format.memory != nullptr) GlobalFree(format.memory);
  }
  return opened;
}

bool copy_bitmap_to_clipboard(HWND owner, HBITMAP bitmap) {
  const bool opened = OpenClipboard(owner) != FALSE;
  bool taken = false;
  if (opened) {
    EmptyClipboard();
    taken = SetClipboardData(CF_BITMAP, bitmap) != nullptr;
    CloseClipboard();
  }
  // Either way the caller's handle is given up and must not be used or deleted afterwards.
  if (!taken) DeleteObject(bitmap);
  return opened;
}

}  // namespace zubrik::host::win32
