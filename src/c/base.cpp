// Status objects, the version functions and the library-owned text lists of the C interface.
#include <algorithm>

#include "interface.h"
#include "orvaniutils/textutils.h"

namespace orvaniutils {
namespace c_interface {

namespace {

OuStatus sharedOutOfMemory{OU_OUT_OF_MEMORY, {}};
OuStatus sharedBufferTooSmall{OU_BUFFER_TOO_SMALL, {}};

bool isShared(OuStatus const* status) {
    return status == &sharedOutOfMemory || status == &sharedBufferTooSmall;
}

template <class List, class Char>
OuStatus* listItem(List const* list, std::size_t index, Char const** text, std::size_t* outLength) {
    return guarded([&]() -> OuStatus* {
        if (!list) throw ArgumentError("the list is null");
        if (index >= list->items.size()) throw ArgumentError("the index is past the end of the list");
        Char const*& itemText = outParameter(text);
        std::size_t& itemLength = outParameter(outLength);
        itemText = list->items[index].c_str();
        itemLength = list->items[index].size();
        return nullptr;
    });
}

}  // namespace

OuStatus* makeStatus(OuStatusCode code, char const* message) noexcept {
    try {
        return new OuStatus{code, message};
    } catch (...) {
        return &sharedOutOfMemory;
    }
}

OuStatus* bufferTooSmall() noexcept { return &sharedBufferTooSmall; }

std::string textOf(TextGetter const& getter, char const*) {
    return getter.narrow ? getter.narrow() : toString(getter.wide());
}

std::wstring textOf(TextGetter const& getter, wchar_t const*) {
    return getter.wide ? getter.wide() : toWideString(getter.narrow());
}

}  // namespace c_interface
}  // namespace orvaniutils

using namespace orvaniutils::c_interface;

extern "C" {

OuStatusCode OU_CALL ou_Status_GetCode(OuStatus const* status) { return status ? status->code : OU_OK; }

char const* OU_CALL ou_Status_GetMessage(OuStatus const* status) {
    if (status == &sharedOutOfMemory) return "out of memory";
    if (status == &sharedBufferTooSmall) return "the buffer cannot hold the text and its NUL";
    return status ? status->message.c_str() : "";
}

void OU_CALL ou_Status_Release(OuStatus* status) {
    if (!isShared(status)) delete status;
}

unsigned int OU_CALL ou_GetAbiVersion(void) { return OU_ABI_VERSION; }

OuStatus* OU_CALL ou_GetLibraryInfo(OuLibraryInfo* info) {
    return guarded([&]() -> OuStatus* {
        constexpr std::size_t kFirstVersionSize = offsetof(OuLibraryInfo, abiVersion) + sizeof(unsigned int);
        if (!info || info->size < kFirstVersionSize)
            throw ArgumentError("the information's size is not set to the structure's size");
        OuLibraryInfo const filled{sizeof(OuLibraryInfo), OU_ABI_VERSION, ORVANIUTILS_VERSION_MAJOR,
                                   ORVANIUTILS_VERSION_MINOR, ORVANIUTILS_VERSION_PATCH};
        std::size_t const written = std::min(info->size, sizeof(OuLibraryInfo));
        std::memcpy(info, &filled, written);
        info->size = written;
        return nullptr;
    });
}

std::size_t OU_CALL ou_StringList_GetCount(OuStringList const* list) { return list ? list->items.size() : 0; }

OuStatus* OU_CALL ou_StringList_GetItem(OuStringList const* list, std::size_t index, char const** text,
                                        std::size_t* outLength) {
    return listItem(list, index, text, outLength);
}

void OU_CALL ou_StringList_Release(OuStringList* list) { delete list; }

std::size_t OU_CALL ou_WideStringList_GetCount(OuWideStringList const* list) {
    return list ? list->items.size() : 0;
}

OuStatus* OU_CALL ou_WideStringList_GetItem(OuWideStringList const* list, std::size_t index,
                                            wchar_t const** text, std::size_t* outLength) {
    return listItem(list, index, text, outLength);
}

void OU_CALL ou_WideStringList_Release(OuWideStringList* list) { delete list; }

}  // extern "C"
