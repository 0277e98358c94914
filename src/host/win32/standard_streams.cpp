/*
 * Sends UTF-8 text to a standard stream along one of two paths, chosen at each write by asking
 * whether the handle is a console. A console gets UTF-16 in pieces, with the erase sequence
 * carried out between them; anything else gets the whole text converted to a code page and written
 * as bytes. Handles are fetched anew for each call and never closed here, as they belong to the
 * process.
 */
#include "host/win32/standard_streams.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "host/win32/code_page.h"

namespace zubrik::host::win32 {
namespace {

constexpr std::string_view kEraseToLineEnd = "\x1b[K";

HANDLE handle_of(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool console_handle(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so its success is the test; the mode itself
  // is not used.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A text as UTF-16; bytes that are no UTF-8 (none come from the program) as U+FFFD.
std::wstring wide_shown(std::string_view text) {
  if (const std::optional<std::wstring> wide = wide_from_utf8(text)) return *wide;
  std::wstring shown;
  // Byte by byte, so each byte from 0x80 up gives its own U+FFFD while the ASCII around it stays
  // readable.
  for (const char byte : text)
    shown += static_cast<unsigned char>(byte) < 0x80 ? static_cast<wchar_t>(byte) : L'\xFFFD';
  return shown;
}

bool write_console(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    // A console takes a limited piece at a time.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
    if (!WriteConsoleW(console, text.data(), piece, &written, nullptr) || written == 0)
      return false;
    // Moves on by what was really written, which may be less than the piece asked for.
    text.remove_prefix(written);
  }
  return true;
}

void erase_to_line_end(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(console, &screen)) return;
  // Cells from the cursor to the right edge of the buffer, not of the window: width 120 with the
  // cursor in column 100 leaves 20.
  const SHORT left = static_cast<SHORT>(screen.dwSize.X - screen.dwCursorPosition.X);
  if (left <= 0) return;
  DWORD filled = 0;
  FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(left), screen.dwCursorPosition,
                              &filled);
  // Blanks alone would keep the old colours, so the current attributes are filled in too. Neither
  // fill moves the cursor, and the next text starts where the erasing did.
  FillConsoleOutputAttribute(console, screen.wAttributes, static_cast<DWORD>(left),
                             screen.dwCursorPosition, &filled);
}

bool write_file(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

unsigned redirected_code_page() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetOEMCP();
}

}  // namespace

bool is_console(StandardStream stream) { return console_handle(handle_of(stream)); }

int console_columns(StandardStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(handle_of(stream), &screen)) return 0;
  // Both edges are inclusive: 0 to 79 is 80 columns.
  return screen.srWindow.Right - screen.srWindow.Left + 1;
}

bool write_text(StandardStream stream, std::string_view text) {
  const HANDLE handle = handle_of(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (!console_handle(handle)) {
    return write_file(handle, code_page_from_wide(redirected_code_page(), wide_shown(text)));
  }
  for (;;) {
    const std::size_t erase = text.find(kEraseToLineEnd);
    // Without a sequence `erase` is npos and substr takes all that is left. "ab", ESC [ K, "cd"
    // writes "ab", erases, then writes "cd" in the next round.
    if (!write_console(handle, wide_shown(text.substr(0, erase)))) return false;
    if (erase == std::string_view::npos) return true;
    erase_to_line_end(handle);
    text.remove_prefix(erase + kEraseToLineEnd.size());
  }
}

}  // namespace zubrik::host::win32
