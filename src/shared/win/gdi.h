// The GDI functions the library calls, looked up at their first use: GDI is needed only by the
// functions that measure text, and importing it would load it with the library.
#pragma once

#include <windows.h>

#include "win/delayload.h"

namespace orvaniutils {
namespace win {
namespace gdi {

inline constexpr wchar_t kLibrary[] = L"gdi32.dll";

inline SystemFunction<decltype(::SelectObject)> selectObject{kLibrary, "SelectObject"};
inline SystemFunction<decltype(::DeleteObject)> deleteObject{kLibrary, "DeleteObject"};
inline SystemFunction<decltype(::DeleteDC)> deleteDC{kLibrary, "DeleteDC"};
inline SystemFunction<decltype(::GetTextExtentPoint32W)> getTextExtentPoint32{kLibrary,
                                                                              "GetTextExtentPoint32W"};
inline SystemFunction<decltype(::GetTextExtentExPointW)> getTextExtentExPoint{kLibrary,
                                                                              "GetTextExtentExPointW"};

// The owners' release functions. Without GDI there is nothing GDI made to release.
inline BOOL WINAPI deleteObjectIfAny(HGDIOBJ object) {
    auto* const release = deleteObject.get();
    return release != nullptr && release(object);
}
inline BOOL WINAPI deleteDCIfAny(HDC dc) {
    auto* const release = deleteDC.get();
    return release != nullptr && release(dc);
}
// HGDI_ERROR when GDI is missing, as for a failed selection.
inline HGDIOBJ select(HDC dc, HGDIOBJ object) {
    auto* const function = selectObject.get();
    return function == nullptr ? HGDI_ERROR : function(dc, object);
}

}  // namespace gdi
}  // namespace win
}  // namespace orvaniutils
