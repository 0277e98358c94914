/*
 * Reports a fatal signal on standard error and in the settings store, then lets the process die of
 * it. Installation does the work that needs conversion or allocation: it fills one static
 * structure with finished texts, paths and record lines, then registers the alternate stack and
 * the signal actions. On a fault the handler gives the terminal back, prints the message, builds
 * the record in a buffer of its own and merges it into the store. The module and step are read
 * through pointers at that moment, so what they point to must stay alive while the handler is
 * installed.
 */
#include "host/posix/fault_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/program_texts.h"
#include "core/record_names.h"
#include "host/posix/code_page.h"
#include "host/posix/settings_file.h"
#include "host/posix/terminal_window.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {
namespace {

namespace names = core::record_names;
namespace texts = core::texts;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kStoreLimit = kLargestStore;  // a larger store is left alone

// Everything the handler uses, made ready before any fault.
struct Prepared {
  FaultWatch watch;
  std::string caption;         // locale's character set
  std::string text_start;      // "続行不可能なエラーが発生しました "
  std::string unknown_module;  // "(モジュール名不明)"
  std::string line_mark;       // "行"
  std::string store_path;      // the file a link at the store's name names; empty: no store
  std::string store_new_path;
  std::string store_folders[8];  // made from the top down when the store is missing
  std::string unknown_module_line;
  std::string mode_line;
  std::string runtime_line;
  bool installed = false;
};
Prepared prepared;

// A stack overflow leaves no room on the normal stack for a handler, so it runs here; the store's
// buffers are static and take none of this space.
alignas(16) char alternate_stack[1 << 16];
char store_in[kStoreLimit + 1];  // a byte more shows a store too large
char store_out[kStoreLimit + 1024];
struct sigaction previous_actions[sizeof kFaultSignals / sizeof kFaultSignals[0]];

/* ==== async-signal-safe helpers ==== */

class Buffer {
 public:
  Buffer(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
  void add(const char* bytes, std::size_t length) {
    // size_ never passes capacity_, so the difference cannot wrap; what does not fit is dropped
    // without notice.
    if (length > capacity_ - size_) length = capacity_ - size_;
    std::memcpy(data_ + size_, bytes, length);
    size_ += length;
  }
  void add(const std::string& text) { add(text.data(), text.size()); }
  void add(const char* text) { add(text, std::strlen(text)); }
  void add_number(unsigned long value) {
    char digits[24];
    int count = 0;
    // Digits come lowest first and are added in reverse: 20 is held as 0, 2. Testing after the
    // body gives zero its one digit.
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) add(&digits[--count], 1);
  }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

bool is_fault_name(const char* line, std::size_t length) {
  static constexpr std::string_view kNames[] = {names::kFaultModule,  names::kFaultLine,
                                                names::kFaultMode,    names::kFaultRuntime,
                                                names::kFaultAddress, names::kFaultCode};
  std::size_t start = 0;
  while (start < length && line[start] == ' ') ++start;
  std::size_t end = start;
  while (end < length && line[end] != ' ' && line[end] != '=') ++end;
  for (const std::string_view name : kNames) {
    // The lengths must match too, so a longer name that merely begins with one of these stays in
    // the store.
    if (end - start == name.size() && std::memcmp(line + start, name.data(), name.size()) == 0)
      return true;
  }
  return false;
}

bool is_key_line(const char* line, std::size_t length) {
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\r')) --length;
  // The length is tested first, which keeps the comparisons inside the line. With blanks and a CR
  // cut off the end, a store with CR LF lines matches too.
  return length == names::kRunTimeErrorKey.size() + 2 && line[0] == '[' &&
         std::memcmp(line + 1, names::kRunTimeErrorKey.data(), names::kRunTimeErrorKey.size()) ==
             0 &&
         line[length - 1] == ']';
}

// The store again, with the fault record's values (new ones right after the key's line,
// earlier ones dropped), written beside it and renamed over it.
// Only a regular file of bounded size is a store: anything else at its name is left alone,
// and is opened without waiting (a FIFO).
void write_fault_record(const Buffer& record) {
  if (prepared.store_path.empty()) return;
  std::size_t stored = 0;
  const int in = ::open(prepared.store_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in >= 0) {
    struct stat status;
    // Asked of the open descriptor, so the file checked is the file read.
    if (fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(in);
      return;
    }
    ssize_t got;
    // A store above the limit fills the array to its extra byte; the next read then has no room,
    // returns 0 and ends the loop.
    while ((got = ::read(in, store_in + stored, sizeof store_in - stored)) > 0)
      stored += static_cast<std::size_t>(got);
    ::close(in);
    if (stored > kStoreLimit) return;
  } else if (errno != ENOENT) {
    // The store may exist but refuse to open; writing a new one would lose its content.
    return;
  } else {
    for (const std::string& folder : prepared.store_folders) {
      if (!folder.empty()) mkdir(folder.c_str(), 0755);
    }
  }
  Buffer out(store_out, sizeof store_out);
  bool in_key = false;
  bool added = false;
  for (std::size_t start = 0; start < stored;) {
    const char* end = static_cast<const char*>(std::memchr(store_in + start, '\n', stored - start));
    const std::size_t length =
        (end != nullptr ? static_cast<std::size_t>(end - store_in) : stored) - start;
    const char* line = store_in + start;
    start += length + 1;
    if (length > 0 && line[0] == '[') in_key = is_key_line(line, length);
    // Earlier values go only inside the key; a line of the same name under another key is copied.
    if (in_key && is_fault_name(line, length)) continue;
    out.add(line, length);
    out.add("\n");
    // First true right after the key's own line: key line, old code, other value become key line,
    // new record, other value. Should the key occur twice, the record goes under the first.
    if (in_key && !added) {
      out.add(record.data(), record.size());
      added = true;
    }
  }
  // No key line was found, which is also the case for a missing or empty store: the key goes at
  // the end.
  if (!added) {
    out.add("[");
    out.add(names::kRunTimeErrorKey.data(), names::kRunTimeErrorKey.size());
    out.add("]\n");
    out.add(record.data(), record.size());
  }
  // A leftover from an earlier fault is emptied, and a link at this name makes the open fail, so
  // the store stays as it was.
  const int new_store = ::open(prepared.store_new_path.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (new_store < 0) return;
  write_all(new_store, std::string_view(out.data(), out.size()));
  ::close(new_store);
  rename(prepared.store_new_path.c_str(), prepared.store_path.c_str());
}

unsigned long fault_address([[maybe_unused]] siginfo_t* info, void* context) {
#if defined(__x86_64__)
  // The instruction at which the signal came. On other processors si_addr stands in, which for
  // SIGSEGV is the memory address touched.
  return static_cast<unsigned long>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
  return reinterpret_cast<unsigned long>(info->si_addr);
#endif
}

void on_fault(int number, siginfo_t* info, void* context) {
  const std::string_view* module = prepared.watch.module_name;
  const bool module_known = module != nullptr && !module->empty();
  const unsigned step = prepared.watch.step != nullptr ? *prepared.watch.step : 0;

  // Comes before any output, so that the message is written once the terminal has been given back.
  restore_terminal();

  char text_bytes[512];
  Buffer text(text_bytes, sizeof text_bytes);
  text.add(prepared.caption);
  text.add(": ");
  text.add(prepared.text_start);
  if (module_known) {
    text.add(module->data(), module->size());
  } else {
    text.add(prepared.unknown_module);
  }
  text.add(" [");
  text.add_number(step);
  text.add(prepared.line_mark);
  text.add("]\n");
  write_all(STDERR_FILENO, std::string_view(text.data(), text.size()));

  char record_bytes[1024];
  Buffer record(record_bytes, sizeof record_bytes);
  if (module_known) {
    record.add(names::kFaultModule.data(), names::kFaultModule.size());
    record.add(" = \"");
    record.add(module->data(), module->size());
    record.add("\"\n");
  } else {
    record.add(prepared.unknown_module_line);
  }
  record.add(names::kFaultLine.data(), names::kFaultLine.size());
  record.add(" = ");
  record.add_number(step);
  record.add("\n");
  record.add(prepared.mode_line);
  record.add(prepared.runtime_line);
  record.add(names::kFaultAddress.data(), names::kFaultAddress.size());
  record.add(" = ");
  // On a 64-bit system the upper half is lost: 0x555555554A10 is recorded as 1431652880.
  record.add_number(fault_address(info, context) & 0xFFFFFFFFul);  // a 32-bit number
  record.add("\n");
  record.add(names::kFaultCode.data(), names::kFaultCode.size());
  record.add(" = ");
  record.add_number(static_cast<unsigned long>(number));
  record.add("\n");
  write_fault_record(record);

  // The default action, once this handler returns: the fault again, or the raised signal.
  signal(number, SIG_DFL);
  // The signal is blocked while its handler runs, so this leaves it pending until the return, when
  // the default action set above takes it.
  raise(number);
}

std::string locale_text(CodePageConverter& converter, std::string_view utf8) {
  return converter.convert_replacing(utf8, '?');
}

}  // namespace

void install_fault_handler(const FaultWatch& watch, std::string_view caption_utf8,
                           const std::string& settings_path) {
  CodePageConverter utf8_to_locale(locale_character_set(), "UTF-8");
  // The program's texts reach the locale through their UTF-8 form: a character the locale
  // cannot show becomes one "?".
  CodePageConverter cp932_to_utf8("UTF-8", "CP932");
  // A text that does not convert from CP932 becomes empty rather than stopping the installation.
  auto utf8 = [&](std::string_view cp932) { return cp932_to_utf8.convert(cp932).value_or(""); };
  prepared.watch = watch;
  prepared.caption = locale_text(utf8_to_locale, caption_utf8);
  prepared.text_start = locale_text(utf8_to_locale, utf8(texts::kFaultTextStart));
  prepared.unknown_module = locale_text(utf8_to_locale, utf8(texts::kUnknownModule));
  prepared.line_mark = locale_text(utf8_to_locale, utf8(texts::kLineMark));
  // Through a link at the store's name, the record goes to the file it names.
  const std::string store_file = settings_path.empty() ? std::string() : linked_file(settings_path);
  prepared.store_path = store_file;
  prepared.store_new_path = store_file.empty() ? std::string() : store_file + ".fault";
  std::size_t folders = 0;
  // The search starts after a leading slash: /home/a/store gives /home and /home/a, parents first,
  // as mkdir needs them.
  for (std::size_t slash = store_file.find('/', 1); slash != std::string::npos && folders < 8;
       slash = store_file.find('/', slash + 1)) {
    prepared.store_folders[folders++] = store_file.substr(0, slash);
  }
  SettingsFile store(settings_path);
  auto line_of = [&](std::string_view name, std::string_view cp932) {
    return store.value_line({std::string(name), SettingValue::of_text(cp932)}) + "\n";
  };
  prepared.unknown_module_line = line_of(names::kFaultModule, texts::kUnknownModule);
  prepared.mode_line = line_of(names::kFaultMode, texts::kStandaloneMode);
  prepared.runtime_line = line_of(names::kFaultRuntime, texts::kVersionText);

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  // Registered before the actions that ask for it with SA_ONSTACK; it covers the calling thread
  // alone.
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
    // Saved under the same index for removal; a second installation without a removal between
    // would save this handler as the previous one.
    sigaction(kFaultSignals[i], &action, &previous_actions[i]);
  }
  prepared.installed = true;
}

void remove_fault_handler() {
  // A removal with nothing installed must not touch the signals: the table would still be zeroed
  // or out of date, and would overwrite actions set elsewhere.
  if (!prepared.installed) return;
  for (std::size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
    sigaction(kFaultSignals[i], &previous_actions[i], nullptr);
  }
  prepared.installed = false;
}

}  // namespace zubrik::host::posix
