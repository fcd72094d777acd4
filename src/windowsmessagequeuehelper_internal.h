// The dispatcher's seams: the calls that post and send to its window, replaceable so that a
// test can make the system refuse a post or end the UI thread right before a send.
#pragma once

#include <windows.h>

#include "seam.h"

namespace orvaniutils {
namespace internal {

using PostFunction = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using SendFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// PostMessageW and SendMessageW.
extern Seam<PostFunction> postMessage;
extern Seam<SendFunction> sendMessage;

}  // namespace internal
}  // namespace orvaniutils
