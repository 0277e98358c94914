#include "command_line/answering_window.h"

#include "core/key_codes.h"
#include "core/program_texts.h"

namespace zubrik::command_line {

AnsweringWindow::AnsweringWindow(const std::vector<std::string>& answers,
                                 const std::atomic<bool>& stop)
    : stop_(stop) {
  const char enter = static_cast<char>(core::code_of(core::KeyCode::enter));
  for (const std::string& answer : answers) keys_ += answer + enter;
  keys_ += enter;
}

// The console asks again only for an answer it could not read: no key typed here can
// make that answer right.
void AnsweringWindow::row_finished(std::string_view row) {
  if (row.starts_with(core::texts::kRetryMessage)) {
    answer_refused_ = true;
    closed_ = true;
  }
}

void AnsweringWindow::handle_messages(host::WindowEvents& events, bool wait) {
  if (stop_.load(std::memory_order_relaxed)) closed_ = true;
  if (!closed_ && wait && next_key_ == keys_.size()) {
    answer_refused_ = true;  // a question beyond the answers
    closed_ = true;
  }
  if (closed_) {
    events.window_closed();
    return;
  }
  if (wait) events.key_code(static_cast<std::uint8_t>(keys_[next_key_++]));
}

}  // namespace zubrik::command_line
