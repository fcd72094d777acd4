#include "YRDDll.h"

#include <windows.h>

#include <climits>

namespace {

// Code page of each narrow encoding, in selector order.
constexpr UINT kCodePages[] = {
    CP_UTF8,  // AT_STR_UTF8
};

template <typename CharT>
unsigned long boundedLength(const CharT* text, unsigned long maxCount) {
    if (!text) return 0;
    unsigned long length = 0;
    while (length < maxCount && text[length] != CharT()) ++length;
    return length;
}

// The Win32 conversions count in int; a larger destination is as good as unbounded.
int clampedSize(unsigned long size) {
    return size > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// Checks shared by both directions; on false, `result` is what the conversion returns.
// A destination size of 0 must not reach the Win32 call, which would take it as a request for
// the size needed.
template <typename To, typename From>
bool readyToConvert(To* destination, unsigned long destinationSize, const From* source,
                    unsigned long sourceLength, int selector, long& result) {
    result = -1;
    if (selector < 0 || static_cast<size_t>(selector) >= sizeof kCodePages / sizeof kCodePages[0])
        return false;
    if (sourceLength == 0) {
        result = 0;
        return false;
    }
    return destination && destinationSize > 0 && source &&
           sourceLength <= static_cast<unsigned long>(INT_MAX);
}

}  // namespace

unsigned long at_str_len(const wchar_t* text, unsigned long maxCount) {
    return boundedLength(text, maxCount);
}

unsigned long at_str_len(const char* text, unsigned long maxCount) { return boundedLength(text, maxCount); }

long at_str_convert(char* destination, unsigned long destinationSize, const wchar_t* source,
                    unsigned long sourceLength, int selector) {
    long result;
    if (!readyToConvert(destination, destinationSize, source, sourceLength, selector, result)) return result;
    int written = WideCharToMultiByte(kCodePages[selector], 0, source, static_cast<int>(sourceLength),
                                      destination, clampedSize(destinationSize), nullptr, nullptr);
    return written > 0 ? written : -1;
}

long at_str_convert(wchar_t* destination, unsigned long destinationSize, const char* source,
                    unsigned long sourceLength, int selector) {
    long result;
    if (!readyToConvert(destination, destinationSize, source, sourceLength, selector, result)) return result;
    int written = MultiByteToWideChar(kCodePages[selector], 0, source, static_cast<int>(sourceLength),
                                      destination, clampedSize(destinationSize));
    return written > 0 ? written : -1;
}
