// wintool.exe: what the Windows suite does on wine's desktop the way another program
// would, one command per run; everything it prints is ASCII (texts as hex bytes), so no
// code page stands between it and the suite.
//
//   window TITLE              where the window is: "window L T R B client W H X Y bars V H"
//   title                     the console window's title: "title HEX" (UTF-16LE bytes)
//   resize TITLE W H          SetWindowPos to that size, then as "window"
//   close TITLE               asks the window to close (WM_CLOSE)
//   type TITLE TEXT           TEXT typed into the window as Unicode key events
//   clipboard                 "text HEX", "locale HEX", "unicode HEX" (UTF-16LE bytes)
//   picture                   the clipboard's CF_DIB: "picture W H BITS"
//   open FILE read|write      another program opening FILE: GetLastError, 0 when it could
//   hold FILE                 holds FILE open sharing nothing until FILE.release exists
//   registry KEY              each value under HKCU\KEY: "NAME dword N" or "NAME sz HEX"
//   hold-clipboard FILE       keeps the clipboard open until FILE exists
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void print_hex(const char* label, const void* bytes, std::size_t size) {
  std::printf("%s ", label);
  for (std::size_t i = 0; i < size; ++i) std::printf("%02X", static_cast<const BYTE*>(bytes)[i]);
  std::printf("\n");
}

HWND find_window(const wchar_t* title) {
  // The console window is the one of its class; message boxes share its caption.
  return FindWindowW(L"Zubrik01Console", title);
}

int window(HWND found) {
  if (found == nullptr) return 2;
  RECT frame{};
  RECT client{};
  GetWindowRect(found, &frame);
  GetClientRect(found, &client);
  POINT origin{0, 0};
  ClientToScreen(found, &origin);
  const LONG_PTR style = GetWindowLongPtrW(found, GWL_STYLE);
  std::printf("window %ld %ld %ld %ld client %ld %ld %ld %ld bars %d %d\n", frame.left, frame.top,
              frame.right, frame.bottom, client.right, client.bottom, origin.x, origin.y,
              (style & WS_VSCROLL) != 0 ? 1 : 0, (style & WS_HSCROLL) != 0 ? 1 : 0);
  return 0;
}

int title(HWND found) {
  if (found == nullptr) return 2;
  wchar_t text[256] = {};
  const int length = GetWindowTextW(found, text, 256);
  print_hex("title", text, static_cast<std::size_t>(length) * sizeof(wchar_t));
  return 0;
}

int resize(HWND found, int width, int height) {
  if (found == nullptr) return 2;
  SetWindowPos(found, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Sleep(200);  // let the window lay itself out before it is looked at
  return window(found);
}

int type(HWND found, const wchar_t* text) {
  if (found == nullptr) return 2;
  SetForegroundWindow(found);
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
      key.type = INPUT_KEYBOARD;
      key.ki.wScan = *c;
      key.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    Sleep(30);
  }
  return 0;
}

int clipboard() {
  if (!OpenClipboard(nullptr)) return 3;
  const UINT formats[] = {CF_TEXT, CF_LOCALE, CF_UNICODETEXT};
  const char* labels[] = {"text", "locale", "unicode"};
  for (int i = 0; i < 3; ++i) {
    const HANDLE data = GetClipboardData(formats[i]);
    if (data == nullptr) continue;
    const void* bytes = GlobalLock(data);
    std::size_t size = GlobalSize(data);
    if (formats[i] == CF_TEXT) size = std::strlen(static_cast<const char*>(bytes));
    if (formats[i] == CF_UNICODETEXT) size = std::wcslen(static_cast<const wchar_t*>(bytes)) * 2;
    if (formats[i] == CF_LOCALE) size = sizeof(LCID);
    print_hex(labels[i], bytes, size);
    GlobalUnlock(data);
  }
  CloseClipboard();
  return 0;
}

int picture() {
  if (!OpenClipboard(nullptr)) return 3;
  const HANDLE data = GetClipboardData(CF_DIB);
  if (data != nullptr) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    std::printf("picture %ld %ld %d\n", header->biWidth, std::labs(header->biHeight),
                header->biBitCount);
    GlobalUnlock(data);
  }
  CloseClipboard();
  return data != nullptr ? 0 : 4;
}

int open_file(const wchar_t* name, const wchar_t* access) {
  const DWORD wanted = std::wcscmp(access, L"write") == 0 ? GENERIC_WRITE : GENERIC_READ;
  const HANDLE file = CreateFileW(name, wanted, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD code = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  std::printf("open %lu\n", code);
  return 0;
}

// Waits until `name` exists, at most a minute.
void wait_for_file(const wchar_t* name) {
  for (int i = 0; i < 1200 && GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
}

int hold(const wchar_t* name) {
  const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 5;
  std::printf("held\n");
  std::fflush(stdout);
  wait_for_file((std::wstring(name) + L".release").c_str());
  CloseHandle(file);
  return 0;
}

int hold_clipboard(const wchar_t* release) {
  if (!OpenClipboard(nullptr)) return 3;
  std::printf("held\n");
  std::fflush(stdout);
  wait_for_file(release);
  CloseClipboard();
  return 0;
}

int registry(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 6;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD name_size = 256;
    BYTE data[2048];
    DWORD data_size = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, index, name, &name_size, nullptr, &type, data, &data_size) !=
        ERROR_SUCCESS)
      break;
    std::printf("%ls ", name);
    if (type == REG_DWORD) {
      DWORD number = 0;
      std::memcpy(&number, data, sizeof number);
      std::printf("dword %lu\n", number);
    } else if (type == REG_SZ) {
      const std::size_t length = std::wcslen(reinterpret_cast<const wchar_t*>(data)) * 2;
      print_hex("sz", data, length);
    } else {
      std::printf("type %lu\n", type);
    }
  }
  RegCloseKey(key);
  return 0;
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
  if (count < 2) return 1;
  const std::wstring command = arguments[1];
  if (command == L"window" && count == 3) return window(find_window(arguments[2]));
  if (command == L"title" && count == 2) return title(find_window(nullptr));
  if (command == L"resize" && count == 5)
    return resize(find_window(arguments[2]), _wtoi(arguments[3]), _wtoi(arguments[4]));
  if (command == L"close" && count == 3) {
    const HWND found = find_window(arguments[2]);
    return found != nullptr && PostMessageW(found, WM_CLOSE, 0, 0) ? 0 : 2;
  }
  if (command == L"type" && count == 4) return type(find_window(arguments[2]), arguments[3]);
  if (command == L"clipboard") return clipboard();
  if (command == L"picture") return picture();
  if (command == L"open" && count == 4) return open_file(arguments[2], arguments[3]);
  if (command == L"hold" && count == 3) return hold(arguments[2]);
  if (command == L"registry" && count == 3) return registry(arguments[2]);
  if (command == L"hold-clipboard" && count == 3) return hold_clipboard(arguments[2]);
  return 1;
}
