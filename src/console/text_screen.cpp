/*
 * Keeps the text image that the window shows. Bytes go in at the cursor; a row the cursor leaves
 * downwards is reported to the window, and leaving the bottom row scrolls the image. The wait for
 * a trail byte outlasts a call, so a double-byte character may be spread over two writes.
 */
#include "console/text_screen.h"

#include <algorithm>

namespace zubrik::console {
namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr std::uint8_t kBlank = 0x20;

}  // namespace

TextScreen::TextScreen(host::HostWindow& window) : window_(window) {
  image_.bytes.fill(kBlank);
  image_.colours.fill(host::ScreenImage::kWhiteOnBlack);
  window_.attach(image_);
}

void TextScreen::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == kCR || byte == kLF) {
      trail_byte_next_ = false;
      if (byte == kCR) {
        image_.cursor_column = 0;
      } else {
        next_row();
      }
      continue;
    }
    // In code page 932 a trail byte can have the value of a lead byte, 0x81 for one, so it is
    // placed without the lead test.
    if (trail_byte_next_) {
      trail_byte_next_ = false;
    } else if (is_lead_byte(byte)) {
      if (image_.cursor_column == kColumns - 1) put(kBlank);  // never split at a row end
      trail_byte_next_ = true;
    }
    put(byte);
  }
  window_.invalidate();
}

void TextScreen::put(std::uint8_t byte) {
  const int cell = image_.cursor_row * kColumns + image_.cursor_column;
  image_.bytes[cell] = byte;
  image_.colours[cell] = host::ScreenImage::kWhiteOnBlack;
  if (++image_.cursor_column == kColumns) {
    image_.cursor_column = 0;
    next_row();
  }
}

void TextScreen::next_row() {
  finish_rows_through(image_.cursor_row);
  if (image_.cursor_row < kRows - 1) {
    ++image_.cursor_row;
    return;
  }
  // Scroll: the top row is lost, a blank row comes in at the bottom.
  std::copy(image_.bytes.begin() + kColumns, image_.bytes.end(), image_.bytes.begin());
  std::copy(image_.colours.begin() + kColumns, image_.colours.end(), image_.colours.begin());
  std::fill(image_.bytes.end() - kColumns, image_.bytes.end(), kBlank);
  std::fill(image_.colours.end() - kColumns, image_.colours.end(),
            host::ScreenImage::kWhiteOnBlack);
  // The scroll follows the report of row 23, so only the blank row that came in is still to be
  // reported.
  first_unfinished_row_ = kRows - 1;
  // The caret moves up with the text it stands on, but not past row 0.
  if (image_.caret_row > 0) --image_.caret_row;
  ++rows_scrolled_;
}

void TextScreen::finish_rows_through(int row) {
  // Rows below this index have been reported: when the cursor is moved back up and leaves such a
  // row again, nothing is sent twice.
  for (; first_unfinished_row_ <= row; ++first_unfinished_row_) {
    const auto begin = image_.bytes.begin() + first_unfinished_row_ * kColumns;
    auto end = begin + kColumns;
    while (end > begin && *(end - 1) == kBlank) --end;
    window_.row_finished(std::string_view(reinterpret_cast<const char*>(&*begin),
                                          static_cast<std::size_t>(end - begin)));
  }
}

void TextScreen::move_cursor(CellPosition position) {
  image_.cursor_row = position.row;
  image_.cursor_column = position.column;
  // A trail byte still awaited belonged to the old position; the next byte is tested afresh.
  trail_byte_next_ = false;
}

void TextScreen::show_caret(CellPosition position) {
  image_.caret_shown = true;
  image_.caret_row = position.row;
  image_.caret_column = position.column;
  window_.invalidate();
}

void TextScreen::hide_caret() {
  image_.caret_shown = false;
  window_.invalidate();
}

}  // namespace zubrik::console
