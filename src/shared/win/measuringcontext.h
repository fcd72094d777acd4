// A memory device context compatible with the screen, with a font to measure text in, for the
// programs that play the client: the tests, the benchmarks, the tool and the demo. The DejaVu
// family is the one family installed in the Wine prefixes here, so their measurements agree.
// It calls GDI directly (link gdi32); the library itself reaches GDI through win/gdi.h.
#pragma once

#include <windows.h>

#include "win/scopedhandle.h"

namespace orvaniutils {
namespace win {

inline UniqueGdiObject<HFONT> makeFont(const wchar_t* face, int height, int width = 0, bool italic = false,
                                       DWORD pitch = DEFAULT_PITCH) {
    return UniqueGdiObject<HFONT>(CreateFontW(height, width, 0, 0, FW_NORMAL, italic, FALSE, FALSE,
                                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                              DEFAULT_QUALITY, pitch, face));
}

struct MeasuringContext {
    explicit MeasuringContext(int fontHeight = 16, const wchar_t* face = L"DejaVu Sans")
        : font(makeFont(face, fontHeight)) {}

    UniqueDC dc{CreateCompatibleDC(nullptr)};
    UniqueGdiObject<HFONT> font;
};

}  // namespace win
}  // namespace orvaniutils
