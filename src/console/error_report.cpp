#include "console/error_report.h"

#include "console/console_texts.h"

namespace zubrik::console {

std::string report_line(const RunPosition& position, std::uint16_t error_number) {
  std::string line = "\r\n";
  line += position.module_name;
  line += " [";
  line += std::to_string(position.step);
  line += texts::kLineMark;
  line += "]:";
  line += texts::kErrorMark;
  line += "[";
  line += std::to_string(error_number);
  line += "]";
  return line;
}

void report_run_error(TextConsole& console, const RunPosition& position, const RunError& error) {
  console.write(report_line(position, error.number));
  key_wait(console, texts::kWaitLine);
}

void key_wait(TextConsole& console, std::string_view text) {
  console.write(text);
  console.wait_for_key();
  console.write("\r\n");
}

}  // namespace zubrik::console
