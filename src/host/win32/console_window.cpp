/*
 * Runs the console's window and turns its messages into events for the program. The window
 * procedure finds the ConsoleWindow through the window's user data and hands it each message. Keys
 * and double-clicks go to the WindowEvents of the pump now running, or wait in pending_ when there
 * is none. Painting, copying and the caret read the attached ScreenImage, and painting and the
 * caret are offset by the scroll origin that lay_out and on_scroll maintain.
 */
#include "host/win32/console_window.h"

#include "core/program_texts.h"
#include "host/win32/clipboard.h"
#include "host/win32/code_page.h"
#include "host/win32/floating_point.h"
#include "host/win32/key_translation.h"
#include "host/win32/screen_text.h"

namespace zubrik::host::win32 {
namespace {

constexpr wchar_t kClassName[] = L"Zubrik01Console";
// Both scroll bars are in the creation style; lay_out then hides those the client area does not
// need.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;

// The copy commands' ids: below 0xF000 and with the low four bits clear, as system menu
// commands must be (the system uses those bits in WM_SYSCOMMAND).
constexpr UINT kCopyTextCommand = 0x0010;
constexpr UINT kCopyPictureCommand = 0x0020;

namespace texts = core::texts;

// Set at WM_NCCREATE and cleared at WM_NCDESTROY, so code without a ConsoleWindow object can still
// find the window.
HWND the_console_window = nullptr;

void add_copy_menu(HWND window) {
  // With FALSE, GetSystemMenu gives this window its own copy of the menu, which can be changed
  // without touching other windows.
  const HMENU system = GetSystemMenu(window, FALSE);
  const HMENU copy = CreatePopupMenu();
  if (system == nullptr || copy == nullptr) return;
  AppendMenuW(copy, MF_STRING, kCopyTextCommand,
              wide_from_cp932_shown(texts::kCopyTextItem).c_str());
  AppendMenuW(copy, MF_STRING, kCopyPictureCommand,
              wide_from_cp932_shown(texts::kCopyPictureItem).c_str());
  AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
  // Once appended, the submenu belongs to the system menu and is destroyed with it, so its handle
  // is not kept.
  AppendMenuW(system, MF_POPUP, reinterpret_cast<UINT_PTR>(copy),
              wide_from_cp932_shown(texts::kCopyMenu).c_str());
}

bool is_copy_command(UINT id) { return id == kCopyTextCommand || id == kCopyPictureCommand; }

}  // namespace

HWND console_window_handle() { return the_console_window; }

ConsoleWindow::ConsoleWindow(std::unique_ptr<ScreenPainter> painter, std::wstring caption)
    : painter_(std::move(painter)), caption_(std::move(caption)) {}

ConsoleWindow::~ConsoleWindow() {
  // window_ is already null if the window was closed earlier. Otherwise DestroyWindow sends its
  // last messages to this object, whose members are still alive in the destructor's body.
  if (window_ != nullptr) DestroyWindow(window_);
}

WindowOpening ConsoleWindow::open(std::string_view title, int show_state) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof kind;
  kind.style = CS_DBLCLKS;  // double-clicks of any button end a key wait
  kind.lpfnWndProc = window_procedure;
  kind.hInstance = instance;
  kind.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  kind.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  kind.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  kind.lpszClassName = kClassName;
  // The class stays registered for the process, so finding it already there is fine when a window
  // is opened again.
  if (RegisterClassExW(&kind) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return {nullptr, StartupFailure::window_kind_not_registered};
  }

  std::unique_ptr<ScreenPainter> painter = ScreenPainter::create();
  if (!painter) return {nullptr, StartupFailure::window_not_created};
  const std::wstring wide_title = wide_from_cp932_shown(title);
  std::unique_ptr<ConsoleWindow> console(
      new ConsoleWindow(std::move(painter), wide_title + L".EXE"));
  // The size comes from the painter's cells, so the painter and the object must exist before the
  // window does.
  const SIZE size = console->full_window_size();
  // The object's address travels as the creation parameter and is stored at WM_NCCREATE, because
  // messages arrive before this call returns.
  const HWND window = CreateWindowExW(0, kClassName, wide_title.c_str(), kStyle, 0, 0, size.cx,
                                      size.cy, nullptr, nullptr, instance, console.get());
  if (window == nullptr) return {nullptr, StartupFailure::window_not_created};

  add_copy_menu(window);
  // Removes unneeded bars before the window is first shown.
  console->lay_out();
  ShowWindow(window, show_state);
  UpdateWindow(window);
  return {std::move(console), StartupFailure::none};
}

/* ==== what the console asks of the window ==== */

void ConsoleWindow::invalidate() {
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

void ConsoleWindow::beep() { MessageBeep(MB_OK); }

// Hands over the pending events, then empties the thread's queue. With wait set it sleeps and
// repeats until an event was delivered or the window closed. A pending event counts as delivered,
// so such a call returns after one sweep without sleeping, while a mere repaint wakes the loop and
// lets it sleep again.
void ConsoleWindow::handle_messages(WindowEvents& events, bool wait) {
  events_ = &events;
  delivered_ = false;
  deliver_pending();
  for (;;) {
    // The program may have changed the caret's fields since the last call, and each message below
    // may change the focus or the scroll origin.
    sync_caret();
    MSG message;
    while (!closed_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT does not end the loop; closed_ does.
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
      sync_caret();
    }
    if (closed_ || !wait || delivered_) break;
    // The queue was just emptied, which matters: WaitMessage does not return for messages an
    // earlier peek has already seen.
    WaitMessage();
  }
  // closed_ is never reset, so each later call reports the closing again.
  if (closed_) events.window_closed();
  // The pointer is valid for this call alone; events that come afterwards go to pending_.
  events_ = nullptr;
  clear_floating_point_flags();
}

// Keys typed while no message was handled (the program busy just before a report) still
// wait in the thread's queue: only they are taken, through the usual translation.
void ConsoleWindow::deliver_typed_keys(WindowEvents& events) {
  events_ = &events;
  deliver_pending();
  MSG message;
  // TranslateMessage posts WM_CHAR, which lies inside the filtered range, so this same loop also
  // takes the characters made from the keys.
  while (!closed_ && PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  events_ = nullptr;
  clear_floating_point_flags();
}

// Gone at once; what is still pending for it is handled (and so dropped).
void ConsoleWindow::close() {
  // Set before the window goes, so a later handle_messages takes no more messages and reports the
  // closing.
  closed_ = true;
  if (window_ != nullptr) DestroyWindow(window_);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

/* ==== the window procedure: one switch of short cases ==== */

LRESULT CALLBACK ConsoleWindow::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* console =
        static_cast<ConsoleWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    // window_ has to be known here already, since the handlers use it for messages sent during
    // creation.
    console->window_ = window;
    the_console_window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(console));
  }
  auto* console = reinterpret_cast<ConsoleWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages sent before WM_NCCREATE, such as the first WM_GETMINMAXINFO, find no object yet and
  // get the default handling.
  if (console == nullptr) return DefWindowProcW(window, message, w, l);
  // The last message a window gets: the link is cut in both directions, so neither side keeps a
  // stale pointer or handle.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    console->window_ = nullptr;
    the_console_window = nullptr;
    return DefWindowProcW(window, message, w, l);
  }
  return console->on_message(message, w, l);
}

// Cases that return have dealt with the message; those that break fall through to the default
// handling.
LRESULT ConsoleWindow::on_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: on_paint(); return 0;
    case WM_ERASEBKGND: return 1;  // the painter covers the whole client area
    case WM_SIZE: lay_out(); return 0;
    case WM_GETMINMAXINFO: on_min_max_info(*reinterpret_cast<MINMAXINFO*>(l)); return 0;
    case WM_VSCROLL: on_scroll(SB_VERT, LOWORD(w)); return 0;
    case WM_HSCROLL: on_scroll(SB_HORZ, LOWORD(w)); return 0;
    case WM_SETFOCUS: on_focus(true); return 0;
    case WM_KILLFOCUS: on_focus(false); return 0;
    case WM_CHAR: on_character(static_cast<wchar_t>(w)); return 0;
    case WM_KEYDOWN: on_key_down(w); return 0;
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK: deliver({EventKind::double_click, 0}); return 0;
    case WM_SYSCOMMAND:
      // F10 or Alt pressed alone (a menu key without a character) would take the keyboard
      // into the menu; Alt+Space (with its character) and the mouse still open it.
      if ((w & 0xFFF0) == SC_KEYMENU && l == 0) return 0;
      // The low four bits are masked off before comparing: 0x0012 counts as 0x0010, the text
      // command.
      if (!is_copy_command(static_cast<UINT>(w & 0xFFF0))) break;
      on_copy_command(static_cast<UINT>(w & 0xFFF0));
      return 0;
    case WM_COMMAND:  // wine delivers the system submenu's commands this way
      if (!is_copy_command(LOWORD(w))) break;
      on_copy_command(LOWORD(w));
      return 0;
    case WM_CLOSE:
      // No WM_QUIT is posted; the flag ends the loop in handle_messages, which then tells the
      // program.
      closed_ = true;
      DestroyWindow(window_);
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, w, l);
}

/* ==== input ==== */

void ConsoleWindow::deliver_pending() {
  // events_ must be set before this is called: otherwise deliver would put each event back at the
  // end of pending_ and the loop would never finish.
  while (!pending_.empty()) {
    deliver(pending_.front());
    pending_.pop_front();
  }
}

void ConsoleWindow::deliver(Event event) {
  // No pump with a receiver is running, for instance during close, so the event is kept in order
  // of arrival.
  if (events_ == nullptr) {
    pending_.push_back(event);
    return;
  }
  // Ends the wait in handle_messages once the queue is empty.
  delivered_ = true;
  if (event.kind == EventKind::double_click) {
    events_->double_click();
  } else {
    events_->key_code(event.code);
  }
}

void ConsoleWindow::on_character(wchar_t character) {
  // A double-byte character becomes two events, lead byte first: U+3042 gives 0x82, then 0xA0.
  for (const char byte : key_codes_of_character(character)) {
    deliver({EventKind::key_code, static_cast<std::uint8_t>(byte)});
  }
}

void ConsoleWindow::on_key_down(WPARAM virtual_key) {
  // GetKeyState tells how Shift stood when this key message was generated, not how it stands now,
  // so keys handled late still translate correctly. The high bit means held down.
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (const auto code = key_code_of_key(static_cast<unsigned>(virtual_key), shift)) {
    deliver({EventKind::key_code, *code});
  }
}

/* ==== the copy commands ==== */

void ConsoleWindow::on_copy_command(UINT id) {
  // Both copy functions dereference screen_ and rely on this check.
  if (screen_ == nullptr) return;
  if (id == kCopyTextCommand) {
    copy_text();
  } else {
    copy_picture();
  }
}

void ConsoleWindow::copy_text() {
  // screen_text is given the cell model without a scroll origin, whereas copy_picture draws just
  // what the client area shows.
  if (!copy_text_to_clipboard(window_, screen_text(*screen_))) {
    MessageBoxW(window_, wide_from_cp932_shown(texts::kClipboardNotOpened).c_str(),
                caption_.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
}

// Paints the cells anew into a bitmap instead of reading the display, so windows lying over this
// one and the caret do not get into the picture.
void ConsoleWindow::copy_picture() {
  RECT client{};
  GetClientRect(window_, &client);
  const HDC window_dc = GetDC(window_);
  const HDC picture_dc = CreateCompatibleDC(window_dc);
  // Made to match the window's context, not picture_dc: a new memory context holds a monochrome
  // bitmap, and the picture would come out in black and white.
  const HBITMAP picture = CreateCompatibleBitmap(window_dc, client.right, client.bottom);
  ReleaseDC(window_, window_dc);
  if (picture_dc == nullptr || picture == nullptr) {
    if (picture != nullptr) DeleteObject(picture);
    if (picture_dc != nullptr) DeleteDC(picture_dc);
    return;
  }
  const HGDIOBJ previous = SelectObject(picture_dc, picture);
  painter_->paint(picture_dc, *screen_, first_row_, first_column_, client);
  // The bitmap must be out of the context before it is handed to the clipboard.
  SelectObject(picture_dc, previous);
  DeleteDC(picture_dc);
  if (!copy_bitmap_to_clipboard(window_, picture)) {
    MessageBoxW(window_, wide_from_cp932_shown(texts::kClipboardNotOpened).c_str(),
                caption_.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
}

/* ==== size, scrolling, painting, caret ==== */

SIZE ConsoleWindow::full_window_size() const {
  const CellSize cell = painter_->cell();
  RECT frame{0, 0, ScreenImage::kColumns * cell.width, ScreenImage::kRows * cell.height};
  // The bars are left out because at full size no bar is needed. With cells of 8 x 16 pixels the
  // client area is 640 x 384, and the frame is added to that.
  AdjustWindowRectEx(&frame, kStyle & ~(WS_VSCROLL | WS_HSCROLL), FALSE, 0);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void ConsoleWindow::on_min_max_info(MINMAXINFO& limits) const {
  const SIZE full = full_window_size();
  // Dragging and maximising share one limit, so a maximised window sits at the top-left at full
  // size instead of filling the monitor.
  limits.ptMaxTrackSize = {full.cx, full.cy};
  limits.ptMaxSize = {full.cx, full.cy};
  limits.ptMaxPosition = {0, 0};
}

// The client area the window would have without its bars decides which bars it needs;
// showing or hiding a bar sends WM_SIZE again, which finds the same answer.
void ConsoleWindow::lay_out() {
  // ShowScrollBar can send WM_SIZE before it returns, which calls this method again; the flag
  // makes that inner call return at once.
  if (laying_out_ || window_ == nullptr) return;
  laying_out_ = true;
  RECT client{};
  GetClientRect(window_, &client);
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  const int bar_width = GetSystemMetrics(SM_CXVSCROLL);
  const int bar_height = GetSystemMetrics(SM_CYHSCROLL);
  // The client area excludes a bar now shown, so its thickness is added back: 623 pixels beside a
  // 17-pixel bar count as 640.
  const int width = client.right + ((style & WS_VSCROLL) != 0 ? bar_width : 0);
  const int height = client.bottom + ((style & WS_HSCROLL) != 0 ? bar_height : 0);
  layout_ = scroll_layout(width, height, painter_->cell(), bar_width, bar_height);
  // A resize changes how many rows fit, so the old origin may no longer be in range. Without a bar
  // the origin must be 0, as the user could not scroll back.
  first_row_ =
      layout_.vertical_bar ? clamp_origin(first_row_, layout_.visible_rows, ScreenImage::kRows) : 0;
  first_column_ = layout_.horizontal_bar
                      ? clamp_origin(first_column_, layout_.visible_columns, ScreenImage::kColumns)
                      : 0;
  ShowScrollBar(window_, SB_VERT, layout_.vertical_bar);
  ShowScrollBar(window_, SB_HORZ, layout_.horizontal_bar);
  // The range is inclusive, and Windows stops the scroll box at maximum - page + 1: with 24 rows
  // and 10 visible that is 23 - 10 + 1 = 14, the origin that shows the last row at the bottom.
  SCROLLINFO rows{sizeof rows,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  ScreenImage::kRows - 1,
                  static_cast<UINT>(layout_.visible_rows),
                  first_row_,
                  0};
  SCROLLINFO columns{sizeof columns,
                     SIF_RANGE | SIF_PAGE | SIF_POS,
                     0,
                     ScreenImage::kColumns - 1,
                     static_cast<UINT>(layout_.visible_columns),
                     first_column_,
                     0};
  if (layout_.vertical_bar) SetScrollInfo(window_, SB_VERT, &rows, TRUE);
  if (layout_.horizontal_bar) SetScrollInfo(window_, SB_HORZ, &columns, TRUE);
  InvalidateRect(window_, nullptr, FALSE);
  laying_out_ = false;
}

void ConsoleWindow::on_scroll(int bar, WORD request) {
  const bool vertical = bar == SB_VERT;
  // A reference to the member, so the assignment further down moves the window's real origin.
  int& first = vertical ? first_row_ : first_column_;
  const int visible = vertical ? layout_.visible_rows : layout_.visible_columns;
  const int total = vertical ? ScreenImage::kRows : ScreenImage::kColumns;
  // nTrackPos follows the box while it is dragged; the bar's own position changes only when
  // SetScrollInfo is called.
  SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(window_, bar, &info);
  int wanted = first;
  switch (request) {
    case SB_LINEUP: wanted = first - 1; break;
    case SB_LINEDOWN: wanted = first + 1; break;
    case SB_PAGEUP: wanted = first - visible; break;
    case SB_PAGEDOWN: wanted = first + visible; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: wanted = info.nTrackPos; break;
    case SB_TOP: wanted = 0; break;
    case SB_BOTTOM: wanted = total; break;
    // Other requests, such as SB_ENDSCROLL when the button is released, move nothing.
    default: return;
  }
  // The candidate may be out of range, as -1 for a line up from 0 or total for SB_BOTTOM, so it is
  // clamped before the comparison.
  wanted = clamp_origin(wanted, visible, total);
  if (wanted == first) return;
  first = wanted;
  // Only the position is set; range and page stay as lay_out left them.
  SCROLLINFO position{sizeof position, SIF_POS, 0, 0, 0, first, 0};
  SetScrollInfo(window_, bar, &position, TRUE);
  InvalidateRect(window_, nullptr, FALSE);
}

void ConsoleWindow::on_paint() {
  PAINTSTRUCT paint{};
  // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
  const HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  if (screen_ != nullptr) {
    painter_->paint(dc, *screen_, first_row_, first_column_, client);
  } else {
    // The window is first painted inside open, before a screen can be attached, and WM_ERASEBKGND
    // draws nothing.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  EndPaint(window_, &paint);
}

// The caret belongs to the window with the focus: made when it comes, destroyed when
// it goes, and shown only while the console waits for an answer or a key.
void ConsoleWindow::on_focus(bool gained) {
  focused_ = gained;
  if (gained) {
    caret_made_ = CreateCaret(window_, nullptr, 2, painter_->cell().height) != FALSE;
  } else if (caret_made_) {
    DestroyCaret();
    caret_made_ = false;
  }
  // A new caret starts hidden, and a destroyed one is not visible either, so both paths start from
  // false.
  caret_visible_ = false;
  sync_caret();
}

// Brings the system caret in line with the focus, the screen's caret fields and the scroll origin.
// Hiding is counted by Windows, so ShowCaret and HideCaret are called only when caret_visible_
// changes; repeated hides would need as many shows.
void ConsoleWindow::sync_caret() {
  if (window_ == nullptr || !caret_made_) return;
  const bool wanted = focused_ && screen_ != nullptr && screen_->caret_shown;
  if (wanted) {
    const CellSize cell = painter_->cell();
    // Relative to the scroll origin: column 10 with first column 4 and 8-pixel cells lies at 48. A
    // cell scrolled out of view gives a position outside the client area.
    SetCaretPos((screen_->caret_column - first_column_) * cell.width,
                (screen_->caret_row - first_row_) * cell.height);
    if (!caret_visible_) ShowCaret(window_);
  } else if (caret_visible_) {
    HideCaret(window_);
  }
  caret_visible_ = wanted;
}

}  // namespace zubrik::host::win32
