#include "host/posix/pipe_window.h"

#include "core/cp932.h"
#include "core/key_codes.h"
#include "host/posix/window_signals.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>

namespace zubrik::host::posix {
namespace {

constexpr char kUnshowable = '?';

// The key codes of one character, and the notes on the way, as the decoder gives them.
class DecodedCharacter final : public AnswerSink {
 public:
  explicit DecodedCharacter(PipeWindow::HeldOutput& notes) : notes_(notes) {}
  void key_code(std::uint8_t code) override { codes.push_back(static_cast<char>(code)); }
  void note(std::string_view text) override { notes_.write(std::string(text) + "\n"); }

  std::string codes;

 private:
  PipeWindow::HeldOutput& notes_;
};

}  // namespace

// A refusal (nobody reads the output any more) is passed over.
void PipeWindow::HeldOutput::write(std::string_view bytes) {
  if (given_up_) return;
  given_up_ = write_until_break_or_close(descriptor_, bytes) == WriteEnd::given_up;
}

PipeWindow::PipeWindow(int input, int output, int notes, bool input_echoed,
                       TypedSpellings& spellings)
    : input_(input),
      output_(output),
      notes_(notes),
      input_echoed_(input_echoed),
      to_locale_(locale_character_set(), "CP932"),
      answers_(locale_character_set(), spellings) {}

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
  output_.write(text);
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
  while (decoded_.empty()) {
    char byte;
    const ssize_t got = ::read(input_, &byte, 1);
    if (got < 0 && errno == EINTR) {
      if (take_signals(events)) return;
      continue;
    }
    DecodedCharacter decoded(notes_);
    if (got != 1) {
      answers_.finish(decoded);  // what was left unfinished gets its note
      closed_ = true;
      events.window_closed();
      return;
    }
    answers_.feed(std::string_view(&byte, 1), decoded);
    decoded_ = std::move(decoded.codes);  // empty while a character is not finished
  }
  // One character a wait, even when one byte gave two (a refused unfinished character
  // and the line end after it): a refusal of the first then closes the window before
  // the Enter could end the answer cut.
  const std::size_t length = core::character_length(decoded_, 0);
  for (std::size_t i = 0; i < length; ++i) events.key_code(static_cast<std::uint8_t>(decoded_[i]));
  decoded_.erase(0, length);
}

// In a pipe window only the entry refuses a key: the answer would pass its 255 bytes.
// Taken cut it would be another answer, so the input ends here instead.
void PipeWindow::beep() {
  if (closed_) return;
  notes_.write("zubrik01: the answer is longer than the entry's 255 bytes: the input ends here\n");
  closed_ = true;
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
