// The console window of a command-line conversion: it shows nothing and types the
// operator's answers (the base name, the item count, Enter at the closing prompt) one key
// code at a time, each only when the console waits for a key, as an operator would.
// A stop request from outside closes it at the next message check, so that the run still
// ends through the run end. An answer the console asks for again, or a question beyond
// the answers, closes it too: the run then ends quietly and answer_refused() says so.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "host/host_window.h"

namespace zubrik::command_line {

class AnsweringWindow final : public host::HostWindow {
 public:
  // Each answer is CP932 bytes without its Enter; one Enter answers the closing prompt.
  AnsweringWindow(const std::vector<std::string>& answers, const std::atomic<bool>& stop);

  void attach(const host::ScreenImage&) override {}
  void invalidate() override {}
  void row_finished(std::string_view row) override;
  void handle_messages(host::WindowEvents& events, bool wait) override;
  void beep() override {}
  void close() override { closed_ = true; }

  bool answer_refused() const { return answer_refused_; }

 private:
  std::string keys_;  // every answer's bytes and its Enter, then the closing Enter
  std::size_t next_key_ = 0;
  const std::atomic<bool>& stop_;
  bool answer_refused_ = false;
  bool closed_ = false;
};

}  // namespace zubrik::command_line
