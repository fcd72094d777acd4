// The control-text fitting functions measured the plain way: one GetTextExtentPoint32W per
// beginning, per line and per word, exactly as the rules read. The tests compare the library
// with it, and the benchmark times both.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace reference {

// A failed measurement gives 0, the same as an empty range, so the callers take it for text that
// fits. The result depends on the font selected into dc, so they select theirs before the first
// call.
inline long width(HDC dc, std::wstring const& text, size_t from, size_t to) {
    SIZE size{};
    if (!GetTextExtentPoint32W(dc, text.data() + from, static_cast<int>(to - from), &size)) return 0;
    return size.cx;
}

inline std::wstring withEllipsis(std::wstring text, HDC dc, HFONT font, RECT rect, long margin) {
    const long available = rect.right - rect.left - margin;
    HGDIOBJ previous = SelectObject(dc, font);
    std::wstring result = text;
    if (!text.empty() && width(dc, text, 0, text.size()) > available) {
        // The shortest beginning that is too wide decides the cut. If that is n = 10, seven
        // characters stay and the three dots bring the length back to 10. Text of one or two
        // characters never reaches n = 3 and is returned whole.
        for (size_t n = 1; n <= text.size(); ++n) {
            if (width(dc, text, 0, n) > available && n >= 3) {
                result = text.substr(0, n - 3) + L"...";
                break;
            }
        }
    }
    SelectObject(dc, previous);
    return result;
}

inline std::wstring inMultilines(std::wstring text, HDC dc, HFONT font, RECT rect, long margin) {
    const long available = rect.right - rect.left - margin;
    HGDIOBJ previous = SelectObject(dc, font);
    if (width(dc, text, 0, text.size()) > available) {
        std::vector<size_t> breaks;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == L' ' || text[i] == L'\0') breaks.push_back(i);
        breaks.push_back(text.size());
        bool wordTooWide = false;
        size_t from = 0;
        // After the first, each piece starts with its separator, so a word is measured together
        // with the space before it.
        for (size_t to : breaks) {
            if (width(dc, text, from, to) > available) wordTooWide = true;
            from = to;
        }
        // When every word fits, separators are overwritten and the length stays the same. With
        // breaks at 5, 11 and 17, if 0 to 11 is too wide, position 5 becomes the newline and the
        // next line is measured from 5.
        if (!wordTooWide) {
            size_t start = 0, previousBreak = 0;
            for (size_t p : breaks) {
                if (width(dc, text, start, p) > available) {
                    text[previousBreak] = L'\n';
                    start = previousBreak;
                }
                previousBreak = p;
            }
        } else {
            std::vector<size_t> starts;
            size_t start = 0;
            while (start < text.size()) {
                // Every line takes at least one character, however narrow the rectangle, so the
                // loop always advances.
                size_t end = start + 1;
                while (end < text.size() && width(dc, text, start, end + 1) <= available) ++end;
                if (start != 0) starts.push_back(start);
                start = end;
            }
            // Inserting from the back keeps the earlier offsets valid: with starts 4 and 8, the
            // insertion at 8 does not move 4.
            for (auto p = starts.rbegin(); p != starts.rend(); ++p) text.insert(*p, 1, L'\n');
        }
    }
    SelectObject(dc, previous);
    return text;
}

}  // namespace reference
