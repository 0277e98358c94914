/*
 * Draws a text screen into a device context with one fixed-pitch font, which the painter owns
 * until it is destroyed. Creation measures the font for the cell size; painting then turns each
 * visible row into characters, advances and colours and draws it in runs of equal colour. The
 * advances, not the font's own widths, place the characters, so columns stay aligned even when a
 * glyph has another width.
 */
#include "host/win32/screen_painter.h"

#include <array>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "host/win32/code_page.h"

namespace zubrik::host::win32 {
namespace {

constexpr int kFontHeight = 16;  // pixels per cell row

// A cell's colour byte: the text colour in its low four bits, the background in the high
// four, from the console's sixteen colours.
constexpr std::array<COLORREF, 16> kColours{{
    RGB(0, 0, 0),
    RGB(0, 0, 128),
    RGB(0, 128, 0),
    RGB(0, 128, 128),
    RGB(128, 0, 0),
    RGB(128, 0, 128),
    RGB(128, 128, 0),
    RGB(192, 192, 192),
    RGB(128, 128, 128),
    RGB(0, 0, 255),
    RGB(0, 255, 0),
    RGB(0, 255, 255),
    RGB(255, 0, 0),
    RGB(255, 0, 255),
    RGB(255, 255, 0),
    RGB(255, 255, 255),
}};

// One row as characters and their advances: a double-byte character is one character
// two cells wide.
struct RowText {
  // The three members run in parallel: the same index means the same UTF-16 unit in each, so they
  // must grow together.
  std::wstring characters;
  std::vector<INT> advances;
  std::vector<std::uint8_t> colours;  // of each character's first cell
};

RowText row_text(const ScreenImage& screen, int row, int cell_width) {
  RowText text;
  for (int column = 0; column < ScreenImage::kColumns;) {
    const int width = static_cast<int>(core::character_length(screen.row_bytes(row), column));
    const std::string bytes(
        reinterpret_cast<const char*>(&screen.bytes[row * ScreenImage::kColumns + column]),
        static_cast<std::size_t>(width));
    const std::wstring shown = wide_from_cp932_shown(bytes);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      text.characters.push_back(shown[i]);
      // A character that converts to one unit takes all its cells: a double-byte one at cell width
      // 8 advances 16. If the conversion gives several units, each takes one cell, so two units
      // for two bytes still fill two cells.
      text.advances.push_back(cell_width * (shown.size() == 1 ? width : 1));
      text.colours.push_back(screen.colours[row * ScreenImage::kColumns + column]);
    }
    column += width;
  }
  return text;
}

}  // namespace

std::unique_ptr<ScreenPainter> ScreenPainter::create() {
  // A positive height asks for the whole cell's height, and width 0 leaves the width to the
  // system. With no face name, character set and pitch decide which font is found.
  const HFONT font = CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, nullptr);
  if (font == nullptr) return nullptr;
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  // The metrics start as zeros, so if they cannot be read the cell falls back to 8 by 16 and never
  // has a size of zero.
  const CellSize cell{metrics.tmAveCharWidth > 0 ? static_cast<int>(metrics.tmAveCharWidth) : 8,
                      metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : kFontHeight};
  return std::unique_ptr<ScreenPainter>(new ScreenPainter(font, cell));
}

ScreenPainter::~ScreenPainter() { DeleteObject(font_); }

void ScreenPainter::paint(HDC dc, const ScreenImage& screen, int first_row, int first_column,
                          const RECT& area) const {
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const HGDIOBJ previous = SelectObject(dc, font_);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  for (int row = first_row; row < ScreenImage::kRows; ++row) {
    const int top = area.top + (row - first_row) * cell_.height;
    // A row that only partly fits at the bottom is still drawn.
    if (top >= area.bottom) break;
    const RowText text = row_text(screen, row, cell_.width);
    // Rows are laid out from column 0 even when scrolled: first column 10 at width 8 starts 80
    // pixels left of the area. A double-byte character across the left edge so keeps its right
    // half in place.
    int left = area.left - first_column * cell_.width;
    // One call per run of characters in the same colours.
    for (std::size_t start = 0; start < text.characters.size();) {
      std::size_t end = start + 1;
      int run_width = text.advances[start];
      while (end < text.characters.size() && text.colours[end] == text.colours[start]) {
        run_width += text.advances[end];
        ++end;
      }
      // Colour 0x1F gives text colour 15, white, on background 1, dark blue.
      SetTextColor(dc, kColours[text.colours[start] & 0x0F]);
      SetBkColor(dc, kColours[text.colours[start] >> 4]);
      const RECT cells{left, top, left + run_width, top + cell_.height};
      // ETO_OPAQUE fills the run's cells with the background colour, and ETO_CLIPPED keeps a wide
      // glyph from spilling into its neighbours.
      ExtTextOutW(dc, left, top, ETO_OPAQUE | ETO_CLIPPED, &cells, text.characters.data() + start,
                  static_cast<UINT>(end - start), text.advances.data() + start);
      left += run_width;
      start = end;
    }
  }
  // The font must not stay selected in the caller's device context, or the destructor could not
  // delete it.
  SelectObject(dc, previous);
}

}  // namespace zubrik::host::win32
