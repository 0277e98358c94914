#include "host/posix/pipe_window.h"

#include "core/key_codes.h"
#include "host/posix/window_signals.h"
#include "host/posix/write_all.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>

namespace zubrik::host::posix {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kUnshowable = '?';

}  // namespace

PipeWindow::PipeWindow(int input, int output, bool input_echoed)
    : input_(input),
      output_(output),
      input_echoed_(input_echoed),
      to_locale_(locale_character_set(), "CP932"),
      from_locale_("CP932", locale_character_set(), TextOrigin::typed) {}

void PipeWindow::row_finished(std::string_view row) {
  if (emitted_columns_ == 0) {
    emit(row);
    emit("\n");
  } else if (!input_echoed_) {
    emit(row.substr(std::min(emitted_columns_, row.size())));
    emit("\n");
  }
  emitted_columns_ = 0;
}

// The prompt is out before the program waits for its answer.
void PipeWindow::emit_row_so_far() {
  if (screen_ == nullptr || emitted_columns_ != 0 || screen_->cursor_column == 0) return;
  const auto* row = screen_->bytes.data() + screen_->cursor_row * ScreenImage::kColumns;
  emitted_columns_ = static_cast<std::size_t>(screen_->cursor_column);
  emit(std::string_view(reinterpret_cast<const char*>(row), emitted_columns_));
}

void PipeWindow::emit(std::string_view cp932_text) {
  const std::string text = to_locale_.convert_replacing(cp932_text, kUnshowable);
  write_all(output_, text);  // a refusal (nobody reads the transcript any more) is passed over
}

// A signal delivered: true when it ends this handling (a break, or the window closed).
bool PipeWindow::take_signals(WindowEvents& events) {
  const PendingSignals pending = take_window_signals();
  if (pending.close) closed_ = true;
  if (closed_) {
    events.window_closed();
    return true;
  }
  if (pending.interrupt) {
    events.key_code(core::code_of(core::KeyCode::ctrl_c));
    return true;
  }
  return false;
}

void PipeWindow::handle_messages(WindowEvents& events, bool wait) {
  if (take_signals(events) || !wait) return;  // never read input at a message check
  emit_row_so_far();
  for (;;) {
    char byte;
    const ssize_t got = ::read(input_, &byte, 1);
    if (got < 0 && errno == EINTR) {
      if (take_signals(events)) return;
      continue;
    }
    if (got != 1) {
      closed_ = true;
      events.window_closed();
      return;
    }
    const bool lf_after_cr = after_carriage_return_ && byte == kLF;
    after_carriage_return_ = byte == kCR;
    if (lf_after_cr) continue;
    if (byte == kCR || byte == kLF) {
      events.key_code(core::code_of(core::KeyCode::enter));
      return;
    }
    bool invalid = false;
    const std::optional<std::string> character = from_locale_.feed(byte, invalid);
    if (!character || character->empty()) continue;  // incomplete, or no CP932 form
    for (const char code : *character) events.key_code(static_cast<std::uint8_t>(code));
    return;
  }
}

// An unfinished row, such as a prompt whose answer never came, still gets its line.
void PipeWindow::close() {
  if (screen_ != nullptr) {
    const auto* row = screen_->bytes.data() + screen_->cursor_row * ScreenImage::kColumns;
    std::string_view text(reinterpret_cast<const char*>(row), ScreenImage::kColumns);
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    if (emitted_columns_ != 0 || !text.empty()) row_finished(text);
  }
  closed_ = true;
}

}  // namespace zubrik::host::posix
