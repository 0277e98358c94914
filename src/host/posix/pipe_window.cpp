#include "host/posix/pipe_window.h"

#include <unistd.h>
#include <cerrno>

namespace zubrik::host::posix {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr std::uint8_t kEnter = 13;
constexpr char kUnshowable = '?';

}  // namespace

PipeWindow::PipeWindow(int input, int output, bool input_echoed)
    : input_(input),
      output_(output),
      to_locale_(locale_character_set(), "CP932"),
      from_locale_("CP932", locale_character_set()),
      input_echoed_(input_echoed) {}

void PipeWindow::console_wrote(std::string_view bytes) {
  for (const char byte : bytes) {
    if (echo_to_skip_) {
      echo_to_skip_ = byte != kLF;
      continue;
    }
    switch (byte) {
      case kCR: break;  // every CR the console writes comes before an LF
      case kLF:
        emit_line_so_far();
        emit("\n");
        line_started_ = false;
        break;
      default: line_.push_back(byte); break;
    }
  }
}

void PipeWindow::emit_line_so_far() {
  if (line_.empty()) return;
  emit(to_locale_.convert_replacing(line_, kUnshowable));
  line_.clear();
  line_started_ = true;
}

void PipeWindow::emit(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(output_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nobody reads the transcript any more: the run goes on
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool PipeWindow::read_byte(char& byte) {
  for (;;) {
    const ssize_t got = ::read(input_, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

WindowEvent PipeWindow::wait_for_event() {
  if (!waiting_key_codes_.empty()) {
    const auto code = static_cast<std::uint8_t>(waiting_key_codes_.front());
    waiting_key_codes_.erase(0, 1);
    return {WindowEvent::Kind::key_code, code};
  }
  if (closed_) return {WindowEvent::Kind::closed, 0};
  emit_line_so_far();  // the prompt is out before the program waits
  if (input_echoed_) {
    echo_to_skip_ = true;
    line_started_ = false;
  }

  for (;;) {
    char byte;
    if (!read_byte(byte)) {
      closed_ = true;
      return {WindowEvent::Kind::closed, 0};
    }
    const bool lf_after_cr = after_carriage_return_ && byte == kLF;
    after_carriage_return_ = byte == kCR;
    if (lf_after_cr) continue;
    if (byte == kCR || byte == kLF) return {WindowEvent::Kind::key_code, kEnter};

    bool invalid = false;
    const std::optional<std::string> character = from_locale_.feed(byte, invalid);
    if (!character || character->empty()) continue;  // incomplete, or no CP932 form
    waiting_key_codes_ = character->substr(1);
    return {WindowEvent::Kind::key_code, static_cast<std::uint8_t>((*character)[0])};
  }
}

void PipeWindow::close() {
  emit_line_so_far();
  if (line_started_) emit("\n");  // an unfinished line, such as an unanswered prompt
  line_started_ = false;
  closed_ = true;
}

}  // namespace zubrik::host::posix
