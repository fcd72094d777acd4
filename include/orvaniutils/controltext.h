// Text measuring for the client's UI controls, with the font the caller passes selected into
// the caller's device context for the measurement only. The available width of the fitting
// functions is rect.right - rect.left - margin; the rectangle's top and bottom are not used.
// A measurement that fails counts as width 0.
#pragma once

#include <windows.h>

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

// The width of the whole text in logical units (pixels for a screen context); 0 on failure.
ORVANIUTILS_API long getYRDControlTextWidthInPixels(std::wstring const& text, HDC dc, HFONT font);

// The text cut to the available width with a trailing "..." (three full stops): when the whole
// text is wider, the shortest beginning of at least three characters that is wider gives its
// last three characters to the full stops, so the result is "..." alone when even three
// characters do not fit. An empty text, a text that fits and a text of one or two characters
// come back unchanged. The result is not measured again (the full stops may be wider than what
// they replace). The cut never splits a surrogate pair: it falls before the pair.
ORVANIUTILS_API std::wstring getYRDControlTextWithElipsis(std::wstring text, HDC dc, HFONT font, RECT rect,
                                                          long margin);

// The text with line feeds placed so that each line fits the available width. A text that fits
// comes back unchanged. When every word (each starting with its space) fits, spaces become line
// feeds where a line would overflow (the line feed then counts in the next line's width);
// otherwise the text is cut into the longest runs of characters that fit, at least one per
// line, with a line feed inserted between runs and never inside a surrogate pair.
ORVANIUTILS_API std::wstring getYRDControlTextInMultilines(std::wstring text, HDC dc, HFONT font, RECT rect,
                                                           long margin);

}  // namespace orvaniutils
