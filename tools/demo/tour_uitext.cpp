// The tour's UI helpers: fitting a long text into a control's width, in the client's font.
#include <windows.h>

#include <string>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"
#include "win/measuringcontext.h"

namespace {

// Puts a text of several lines on one output line by turning each line break into a bar: "a\nb"
// becomes "a | b".
std::string visible(std::wstring const& text) {
    std::string shown = orvaniutils::toString(text);
    orvaniutils::replaceAll(shown, std::string("\n"), std::string(" | "));
    return shown;
}

void tourUiText() {
    demo::heading("UI helpers: fitting text into controls");
    // Owns the device context and the font; dc and font below are borrowed handles, valid only
    // while this object lives.
    orvaniutils::win::MeasuringContext context;
    HDC dc = context.dc.get();
    HFONT font = context.font.get();
    const std::wstring text = L"The weekly planning meeting moves to room 4.12 on the third floor";
    // The width available is right minus left, 220 pixels. The measured width shown first uses the
    // same device context and font, so the two numbers can be compared directly.
    const RECT control{0, 0, 220, 40};
    demo::show("text", orvaniutils::toString(text));
    demo::show("its width in pixels",
               std::to_string(orvaniutils::getYRDControlTextWidthInPixels(text, dc, font)));
    demo::show("cut to 220 px",
               visible(orvaniutils::getYRDControlTextWithElipsis(text, dc, font, control, 0)));
    demo::show("lines of 220 px",
               visible(orvaniutils::getYRDControlTextInMultilines(text, dc, font, control, 0)));
}

const demo::TourRegistration registration({{150, tourUiText}});

}  // namespace
