// Fitting a text into a control's width, as the client's controls do.
#include <windows.h>

#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::toString;

// Measures and fits without a window: a memory device context and a font are made for one run,
// handed to the library's three text functions, and released when the function returned here ends.
tool::Run fitText(CLI::App& command) {
    auto width = tool::addNumber<long>(command, "width", "the control's width in pixels", 1, 32767);
    auto text = tool::addText(command, "text", "the text to fit");
    auto size = tool::addNumber<int>(command, "size", "the font's height in pixels", 1, 1000, 16);
    return [width, text, size] {
        orvaniutils::win::UniqueDC context(CreateCompatibleDC(nullptr));
        // A positive height asks GDI for the height of the character cell, and a new context maps
        // one unit to one pixel, so size is in pixels. If DejaVu Sans is not installed, GDI
        // substitutes another font and the widths change.
        orvaniutils::win::UniqueGdiObject<HFONT> dejaVu(
            CreateFontW(*size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"DejaVu Sans"));
        HDC dc = context.get();
        HFONT font = dejaVu.get();
        // Only the width is given; with a width of 200 the rectangle is {0, 0, 200, 0}.
        const RECT control{0, 0, *width, 0};
        std::wstring wide = orvaniutils::toWideString(*text);
        long textWidth = orvaniutils::getYRDControlTextWidthInPixels(wide, dc, font);
        std::string ellipsis =
            toString(orvaniutils::getYRDControlTextWithElipsis(wide, dc, font, control, 0));
        std::string lines = toString(orvaniutils::getYRDControlTextInMultilines(wide, dc, font, control, 0));
        tool::print("width: " + std::to_string(textWidth));
        tool::print("ellipsis: " + ellipsis);
        tool::print("lines:\n" + lines);
        tool::field("width", textWidth);
        tool::field("ellipsis", ellipsis);
        tool::Json lineList = tool::Json::array();
        // The bound includes lines.size(), so an empty text gives one empty line and a final line
        // break gives an empty last line. For "ab\ncd", of size 5, start goes 0, 3, 6 and the list
        // is "ab", "cd".
        for (size_t start = 0; start <= lines.size();) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            lineList.push_back(lines.substr(start, end - start));
            start = end + 1;
        }
        tool::field("lines", lineList);
        return tool::kSuccess;
    };
}

const tool::Registration registration({
    {"fit-text", "cut and wrap a text to a control's width (DejaVu Sans)", fitText},
});

}  // namespace
