#include "orvaniutils/controltext.h"

#include <algorithm>
#include <vector>

#include "win/scopedhandle.h"

namespace orvaniutils {
namespace {

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether a cut or a line break before position splits a surrogate pair.
bool splitsPair(std::wstring const& text, size_t position) {
    return position > 0 && position < text.size() && isHighSurrogate(text[position - 1]) &&
           isLowSurrogate(text[position]);
}

long availableWidth(RECT const& rect, long margin) { return rect.right - rect.left - margin; }

long measure(HDC dc, const wchar_t* text, size_t length) {
    SIZE size{};
    if (!GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size)) return 0;
    return size.cx;
}

// The widths of the beginnings of text[start..]: widthTo(p) is the width of text[start, p).
// One measurement gives every beginning's width at once (GetTextExtentExPoint's partial
// extents), instead of one measurement per beginning; it is taken again, longer, only when a
// wider position is asked for.
class LineWidths {
public:
    LineWidths(HDC dc, std::wstring const& text, size_t start) : dc_(dc), text_(&text), start_(start) {}

    long widthTo(size_t position) {
        const size_t count = position - start_;
        if (count == 0) return 0;
        if (count > extents_.size()) measureAtLeast(count);
        return extents_[count - 1];
    }

private:
    static constexpr size_t kFirstMeasure = 64;

    void measureAtLeast(size_t count) {
        const size_t remaining = text_->size() - start_;
        const size_t length = std::min(remaining, std::max({count, 2 * extents_.size(), kFirstMeasure}));
        extents_.assign(length, 0);
        SIZE size{};
        if (!GetTextExtentExPointW(dc_, text_->data() + start_, static_cast<int>(length), 0, nullptr,
                                   extents_.data(), &size))
            std::fill(extents_.begin(), extents_.end(), 0);
    }

    HDC dc_;
    std::wstring const* text_;
    size_t start_;
    std::vector<int> extents_;
};

std::vector<size_t> breakPositions(std::wstring const& text) {
    std::vector<size_t> breaks;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == L' ' || text[i] == L'\0') breaks.push_back(i);
    breaks.push_back(text.size());
    return breaks;
}

bool everyWordFits(HDC dc, std::wstring const& text, std::vector<size_t> const& breaks, long width) {
    size_t from = 0;
    for (size_t to : breaks) {
        if (measure(dc, text.data() + from, to - from) > width) return false;
        from = to;
    }
    return true;
}

// Spaces become line feeds where the line that ends at the next break would overflow.
void wrapWords(HDC dc, std::wstring& text, std::vector<size_t> const& breaks, long width) {
    size_t lineStart = 0;
    size_t previousBreak = 0;
    LineWidths line(dc, text, lineStart);
    for (size_t position : breaks) {
        if (line.widthTo(position) > width) {
            text[previousBreak] = L'\n';
            lineStart = previousBreak;
            // The line feed now begins the line and is measured with it.
            line = LineWidths(dc, text, lineStart);
        }
        previousBreak = position;
    }
}

// The longest runs that fit, at least one character (or one surrogate pair) each.
void wrapCharacters(HDC dc, std::wstring& text, long width) {
    std::vector<size_t> lineStarts;
    size_t start = 0;
    while (start < text.size()) {
        LineWidths line(dc, text, start);
        size_t end = start + 1;
        while (end < text.size() && line.widthTo(end + 1) <= width) ++end;
        if (splitsPair(text, end)) {
            if (end - 1 == start)
                ++end;  // a pair wider than the line stands alone
            else
                --end;
        }
        if (start != 0) lineStarts.push_back(start);
        start = end;
    }
    for (auto position = lineStarts.rbegin(); position != lineStarts.rend(); ++position)
        text.insert(*position, 1, L'\n');
}

}  // namespace

long getYRDControlTextWidthInPixels(std::wstring const& text, HDC dc, HFONT font) {
    win::ScopedSelectObject selected(dc, font);
    return measure(dc, text.data(), text.size());
}

std::wstring getYRDControlTextWithElipsis(std::wstring text, HDC dc, HFONT font, RECT rect, long margin) {
    const long width = availableWidth(rect, margin);
    win::ScopedSelectObject selected(dc, font);
    if (text.empty() || measure(dc, text.data(), text.size()) <= width) return text;
    LineWidths beginnings(dc, text, 0);
    for (size_t length = 3; length <= text.size(); ++length) {
        if (beginnings.widthTo(length) <= width) continue;
        size_t kept = length - 3;
        if (splitsPair(text, kept)) --kept;
        return text.substr(0, kept) + L"...";
    }
    return text;
}

std::wstring getYRDControlTextInMultilines(std::wstring text, HDC dc, HFONT font, RECT rect, long margin) {
    const long width = availableWidth(rect, margin);
    win::ScopedSelectObject selected(dc, font);
    if (measure(dc, text.data(), text.size()) <= width) return text;
    const std::vector<size_t> breaks = breakPositions(text);
    if (everyWordFits(dc, text, breaks, width))
        wrapWords(dc, text, breaks, width);
    else
        wrapCharacters(dc, text, width);
    return text;
}

}  // namespace orvaniutils
