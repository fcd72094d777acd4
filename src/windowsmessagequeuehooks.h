// The dispatcher's calls that post and send to its window, replaceable so that a test can make
// the system refuse a post or end the UI thread right before a send. Compiled into the
// library, never exported.
#pragma once

#include <windows.h>

#include <atomic>

namespace orvaniutils {
namespace dispatcherhooks {

using PostFunction = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using SendFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// PostMessageW and SendMessageW unless a test has put something else here.
extern std::atomic<PostFunction> postMessage;
extern std::atomic<SendFunction> sendMessage;

}  // namespace dispatcherhooks
}  // namespace orvaniutils
