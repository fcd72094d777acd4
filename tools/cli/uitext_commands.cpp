// Fitting a text into a control's width, as the client's controls do.
#include <windows.h>

#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"
#include "win/scopedhandle.h"

namespace {

int fitText(tool::Arguments const& arguments) {
    if (arguments.size() != 2 && arguments.size() != 3) {
        tool::printError("expected <width in pixels> <text> [font size]");
        return tool::kUsage;
    }
    const long width = static_cast<long>(orvaniutils::toUnsignedLong(arguments[0]));
    const int size = arguments.size() == 3 ? static_cast<int>(orvaniutils::toUnsignedLong(arguments[2])) : 16;
    orvaniutils::win::UniqueDC context(CreateCompatibleDC(nullptr));
    orvaniutils::win::UniqueGdiObject<HFONT> dejaVu(CreateFontW(size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                                                DEFAULT_QUALITY, DEFAULT_PITCH, L"DejaVu Sans"));
    HDC dc = context.get();
    HFONT font = dejaVu.get();
    const RECT control{0, 0, width, 0};
    std::wstring const& text = arguments[1];
    tool::print("width: " + std::to_string(orvaniutils::getYRDControlTextWidthInPixels(text, dc, font)));
    tool::print("ellipsis: " + orvaniutils::toString(orvaniutils::getYRDControlTextWithElipsis(text, dc, font, control, 0)));
    tool::print("lines:\n" + orvaniutils::toString(orvaniutils::getYRDControlTextInMultilines(text, dc, font, control, 0)));
    return tool::kSuccess;
}

const tool::Registration registration({
    {"fit-text", "<width> <text> [size]", "cut and wrap a text to a control's width (DejaVu Sans)", fitText},
});

}  // namespace
