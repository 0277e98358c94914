// The pipe window: the console when standard input or output is not a terminal. The
// screen's rows go to standard output as a transcript, one line per screen row, in the
// locale's character set. Key codes are read from standard input only while the console
// waits for an answer or a key, one character at a time, so answers piped in by a script
// are never read ahead and lost. LF and CR LF are Enter; the end of input closes the
// window. Answer lines are decoded as the answer decoder says: a line is taken as typed,
// or shows "?" where it could not be, with a note. A key the entry refuses (an answer
// longer than its 255 bytes) ends the input there, with a note: a piped answer is never
// taken cut, so a long name can never open the file its first 255 bytes name. Notes go
// to standard error, one line each. When the input is a terminal in its ordinary mode, the terminal
// has echoed the typed line already, so the rest of a row that was out before the wait is left out.
// SIGINT is a break; SIGHUP and SIGTERM close the window, so that the run still ends
// through the run end and every output file gets its end-of-file byte. A reader of the
// transcript (or of the notes) that stops reading holds the program only until a break
// or a close comes: what it has no room for then is given up, and nothing more is
// written to that output.
#pragma once

#include <string>

#include "host/host_window.h"
#include "host/posix/answer_decoder.h"
#include "host/posix/code_page.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {

class PipeWindow final : public HostWindow {
 public:
  // `notes`: where notes on the answers go (standard error); `spellings`: where the
  // characters of the answers are noted as typed, for the file system.
  PipeWindow(int input, int output, int notes, bool input_echoed, TypedSpellings& spellings);

  // An output whose reader may stop reading: a write it holds ends for a break or a
  // close, and the output is given up from then on.
  class HeldOutput {
   public:
    explicit HeldOutput(int descriptor) : descriptor_(descriptor) {}
    void write(std::string_view bytes);

   private:
    int descriptor_;
    bool given_up_ = false;
  };

  void attach(const ScreenImage& screen) override { screen_ = &screen; }
  void invalidate() override {}
  void row_finished(std::string_view row) override;
  void handle_messages(WindowEvents& events, bool wait) override;
  void beep() override;
  void close() override;

 private:
  void emit_row_so_far();
  void emit(std::string_view cp932_text);
  bool take_signals(WindowEvents& events);

  int input_;
  HeldOutput output_;
  HeldOutput notes_;
  bool input_echoed_;
  CodePageConverter to_locale_;
  AnswerDecoder answers_;
  std::string decoded_;  // key codes decoded and not delivered yet, a character a wait
  const ScreenImage* screen_ = nullptr;
  std::size_t emitted_columns_ = 0;  // of the cursor's row, written out before a wait
  bool closed_ = false;
};

}  // namespace zubrik::host::posix
