// Windows functions that the library calls as ordinary imports, but whose DLL loads at the
// first call instead of with the library. user32 alone costs about 30 ms to load under Wine,
// twice the C++ runtime and the platform stand-ins together, and most callers of the library
// never touch a window of its own.
//
// Each line below defines the import slot the compiler calls through (__imp__Name@N), so the
// linker takes it instead of the import library's: the slot starts at a stub that looks the
// function up in the system folder (win::SystemFunction), writes the found address into the
// slot and calls it; later calls go straight to the function. When the DLL or the function is
// missing, the call returns zero (FALSE, null), with GetLastError() saying what was missing,
// which the callers already handle as the function's failure.
//
// A function of one of these DLLs that is called but not listed is imported the ordinary way,
// and the import-table test then names the DLL.
// clang-format off
// Winsock's header goes before windows.h, which would otherwise bring the old one, and
// windows.h before the shell's.
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlwriter.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <shellapi.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <type_traits>

#include "win/systemfunction.h"

namespace {

using orvaniutils::win::SystemFunction;

template <class Function>
struct FirstUse;

template <class Result, class... Args>
struct FirstUse<Result __stdcall(Args...)> {
    using Pointer = Result(__stdcall*)(Args...);

    // The stack bytes a stdcall function of these parameters pops: the N of its "@N" name.
    static constexpr std::size_t kArgumentBytes = (0 + ... + ((sizeof(Args) + 3) / 4 * 4));

    template <Pointer& slot, SystemFunction<Result __stdcall(Args...)>& function>
    static Result __stdcall call(Args... args) {
        Pointer const found = function.get();
        if (found == nullptr) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result();
        }
        __atomic_store_n(&slot, found, __ATOMIC_RELEASE);
        return found(args...);
    }
};

// The same for the C calling convention (the client's own libraries).
template <class Result, class... Args>
struct FirstUse<Result(Args...)> {
    using Pointer = Result (*)(Args...);

    template <Pointer& slot, SystemFunction<Result(Args...)>& function>
    static Result call(Args... args) {
        Pointer const found = function.get();
        if (found == nullptr) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result();
        }
        __atomic_store_n(&slot, found, __ATOMIC_RELEASE);
        return found(args...);
    }
};

constexpr wchar_t kUser[] = L"user32.dll";
constexpr wchar_t kShell[] = L"shell32.dll";
constexpr wchar_t kSockets[] = L"ws2_32.dll";
constexpr wchar_t kCrypto[] = L"libcrypto-3.dll";
constexpr wchar_t kXml[] = L"libxml2-2.dll";

// libxml2's xmlFree is a variable holding the release function, not a function: the code
// reads the variable through its import slot and calls what it holds. The slot here points
// at a variable of this library holding a forwarder, which reads libxml2's variable when
// called (libxml2 may have had its release function replaced).
SystemFunction<void(void*)> xmlFreeVariable{kXml, "xmlFree", orvaniutils::win::LibraryFolder::ThisLibrary};

void forwardXmlFree(void* memory) {
    auto* const variable = reinterpret_cast<xmlFreeFunc*>(xmlFreeVariable.get());
    if (variable != nullptr && *variable != nullptr) (*variable)(memory);
}

xmlFreeFunc xmlFreeForwarder = forwardXmlFree;

}  // namespace

#define ORVANI_FIRST_USE(dll, name, argumentBytes)                                              \
    static_assert(FirstUse<decltype(::name)>::kArgumentBytes == (argumentBytes),                \
                  #name ": wrong stack size");                                                  \
    namespace {                                                                                 \
    SystemFunction<decltype(::name)> firstUse_##name{dll, #name};                               \
    }                                                                                           \
    extern "C" decltype(&::name) importSlot_##name __asm__("__imp__" #name "@" #argumentBytes); \
    decltype(&::name) importSlot_##name =                                                       \
        &FirstUse<decltype(::name)>::call<importSlot_##name, firstUse_##name>;

// A C function of one of the client's libraries, which live beside this one. Their headers
// do not declare the functions as imports, so calls go to a jump through the slot, which an
// import library would otherwise supply and which is defined here with the slot.
#define ORVANI_FIRST_USE_C(dll, name)                                                               \
    namespace {                                                                                     \
    SystemFunction<decltype(::name)> firstUse_##name{dll, #name,                                    \
                                                     orvaniutils::win::LibraryFolder::ThisLibrary}; \
    }                                                                                               \
    extern "C" decltype(&::name) importSlot_##name __asm__("__imp__" #name);                        \
    decltype(&::name) importSlot_##name =                                                           \
        &FirstUse<decltype(::name)>::call<importSlot_##name, firstUse_##name>;                      \
    __asm__(".text\n.globl _" #name "\n_" #name ":\n\tjmp *__imp__" #name "\n");

ORVANI_FIRST_USE(kUser, AttachThreadInput, 12)
ORVANI_FIRST_USE(kUser, BringWindowToTop, 4)
ORVANI_FIRST_USE(kUser, CallNextHookEx, 16)
ORVANI_FIRST_USE(kUser, CreateWindowExW, 48)
ORVANI_FIRST_USE(kUser, DefWindowProcW, 16)
ORVANI_FIRST_USE(kUser, DestroyWindow, 4)
ORVANI_FIRST_USE(kUser, FindWindowW, 8)
ORVANI_FIRST_USE(kUser, GetForegroundWindow, 0)
ORVANI_FIRST_USE(kUser, GetWindowLongW, 8)
ORVANI_FIRST_USE(kUser, GetWindowTextW, 12)
ORVANI_FIRST_USE(kUser, GetWindowThreadProcessId, 8)
ORVANI_FIRST_USE(kUser, IsIconic, 4)
ORVANI_FIRST_USE(kUser, IsWindow, 4)
ORVANI_FIRST_USE(kUser, LoadCursorW, 8)
ORVANI_FIRST_USE(kUser, PostMessageW, 16)
ORVANI_FIRST_USE(kUser, PostQuitMessage, 4)
ORVANI_FIRST_USE(kUser, RegisterClassExW, 4)
ORVANI_FIRST_USE(kUser, SendMessageW, 16)
ORVANI_FIRST_USE(kUser, SetActiveWindow, 4)
ORVANI_FIRST_USE(kUser, SetFocus, 4)
ORVANI_FIRST_USE(kUser, SetForegroundWindow, 4)
ORVANI_FIRST_USE(kUser, SetWindowLongW, 12)
ORVANI_FIRST_USE(kUser, SetWindowsHookExW, 16)
ORVANI_FIRST_USE(kUser, ShowWindow, 8)
ORVANI_FIRST_USE(kUser, UnhookWindowsHookEx, 4)
ORVANI_FIRST_USE(kUser, EndMenu, 0)
ORVANI_FIRST_USE(kUser, EnumWindows, 8)
ORVANI_FIRST_USE(kUser, FindWindowExW, 16)
ORVANI_FIRST_USE(kUser, GetDesktopWindow, 0)
ORVANI_FIRST_USE(kUser, SendMessageTimeoutW, 28)

ORVANI_FIRST_USE(kShell, CommandLineToArgvW, 8)

ORVANI_FIRST_USE(kSockets, WSACleanup, 0)
ORVANI_FIRST_USE(kSockets, WSAGetLastError, 0)
ORVANI_FIRST_USE(kSockets, WSAIoctl, 36)
ORVANI_FIRST_USE(kSockets, WSAStartup, 8)
ORVANI_FIRST_USE(kSockets, bind, 12)
ORVANI_FIRST_USE(kSockets, closesocket, 4)
ORVANI_FIRST_USE(kSockets, htonl, 4)
ORVANI_FIRST_USE(kSockets, htons, 4)
ORVANI_FIRST_USE(kSockets, inet_ntop, 16)
ORVANI_FIRST_USE(kSockets, inet_pton, 12)
ORVANI_FIRST_USE(kSockets, ntohl, 4)
ORVANI_FIRST_USE(kSockets, recvfrom, 24)
ORVANI_FIRST_USE(kSockets, sendto, 24)
ORVANI_FIRST_USE(kSockets, setsockopt, 20)
ORVANI_FIRST_USE(kSockets, socket, 12)

ORVANI_FIRST_USE_C(kCrypto, EVP_CIPHER_CTX_free)
ORVANI_FIRST_USE_C(kCrypto, EVP_CIPHER_CTX_new)
ORVANI_FIRST_USE_C(kCrypto, EVP_CIPHER_CTX_reset)
ORVANI_FIRST_USE_C(kCrypto, EVP_DecryptFinal_ex)
ORVANI_FIRST_USE_C(kCrypto, EVP_DecryptInit_ex)
ORVANI_FIRST_USE_C(kCrypto, EVP_DecryptUpdate)
ORVANI_FIRST_USE_C(kCrypto, EVP_EncryptFinal_ex)
ORVANI_FIRST_USE_C(kCrypto, EVP_EncryptInit_ex)
ORVANI_FIRST_USE_C(kCrypto, EVP_EncryptUpdate)
ORVANI_FIRST_USE_C(kCrypto, EVP_aes_256_cbc)
ORVANI_FIRST_USE_C(kCrypto, RAND_bytes)

extern "C" xmlFreeFunc* importSlot_xmlFree __asm__("__imp__xmlFree");
xmlFreeFunc* importSlot_xmlFree = &xmlFreeForwarder;
ORVANI_FIRST_USE_C(kXml, htmlReadMemory)
ORVANI_FIRST_USE_C(kXml, xmlDocGetRootElement)
ORVANI_FIRST_USE_C(kXml, xmlFreeDoc)
ORVANI_FIRST_USE_C(kXml, xmlFreeTextWriter)
ORVANI_FIRST_USE_C(kXml, xmlGetProp)
ORVANI_FIRST_USE_C(kXml, xmlInitParser)
ORVANI_FIRST_USE_C(kXml, xmlNewTextWriter)
ORVANI_FIRST_USE_C(kXml, xmlNodeListGetString)
ORVANI_FIRST_USE_C(kXml, xmlOutputBufferClose)
ORVANI_FIRST_USE_C(kXml, xmlOutputBufferCreateIO)
ORVANI_FIRST_USE_C(kXml, xmlReadMemory)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterEndDocument)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterEndElement)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterFlush)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterSetIndent)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterStartDocument)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterStartElement)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterWriteAttribute)
