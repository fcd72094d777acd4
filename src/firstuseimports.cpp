// Windows functions that the library calls as ordinary imports, but whose DLL loads at the
// first call instead of with the library. user32 alone costs about 30 ms to load under Wine,
// twice the C++ runtime and the platform stand-ins together, and most callers of the library
// never touch a window of its own.
//
// Each line below defines the import slot the compiler calls through (__imp__Name@N), so the
// linker takes it instead of the import library's: the slot starts at a stub that looks the
// function up in the system folder (win::SystemFunction), writes the found address into the
// slot and calls it; later calls go straight to the function. When the DLL or the function is
// missing, the call fails the way the function documents its own failure (each line names
// that result), so that its callers take the failure path they already have: FALSE or null
// with GetLastError() saying what was missing, SOCKET_ERROR or INVALID_SOCKET with the socket
// error WSANOTINITIALISED (no WSAStartup can have succeeded), -1 for libxml2's writers. A
// function that has no failure value (htons, WSAGetLastError) is not looked up at all: its
// slot holds the library's own version of it.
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
// The FIPS start-up calls OpenSSL 3.0's deprecated engine and error-string loaders; this file
// only forwards to them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <curl/curl.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <ws2tcpip.h>

#include <cstddef>

#include "ZenloFips.h"
#include "logging.h"
#include "win/delayload.h"

ORVANI_LOG_CATEGORY("first-use-imports");

namespace {

using orvaniutils::win::SystemFunction;

// What a call returns when its function cannot be found. The loader's error (ERROR_MOD_NOT_FOUND,
// ERROR_PROC_NOT_FOUND) stays the thread's last error.
template <auto Value>
struct Fails {
    template <class Result>
    static Result result() noexcept {
        return static_cast<Result>(Value);
    }
};

// A Windows Sockets function's failure: the value and the socket error its callers read with
// WSAGetLastError, which is the thread's last error (WSASetLastError itself is in the missing
// DLL).
template <auto Value>
struct SocketFails {
    template <class Result>
    static Result result() noexcept {
        SetLastError(WSANOTINITIALISED);
        return static_cast<Result>(Value);
    }
};

// A function without a result.
struct Returns {
    template <class Result>
    static void result() noexcept {}
};

template <class Function>
struct FirstUse;

template <class Result, class... Args>
struct FirstUse<Result __stdcall(Args...)> {
    using Pointer = Result(__stdcall*)(Args...);

    // The stack bytes a stdcall function of these parameters pops: the N of its "@N" name.
    // NOLINTNEXTLINE(bugprone-sizeof-expression): a pointer argument takes a pointer's bytes
    static constexpr std::size_t kArgumentBytes = (0 + ... + ((sizeof(Args) + 3) / 4 * 4));

    template <Pointer& slot, SystemFunction<Result __stdcall(Args...)>& function, class Failure>
    static Result __stdcall call(Args... args) {
        Pointer const found = function.get();
        if (found == nullptr) return Failure::template result<Result>();
        __atomic_store_n(&slot, found, __ATOMIC_RELEASE);
        return found(args...);
    }
};

// The same for the C calling convention (the client's own libraries).
template <class Result, class... Args>
struct FirstUse<Result(Args...)> {
    using Pointer = Result (*)(Args...);

    template <Pointer& slot, SystemFunction<Result(Args...)>& function, class Failure>
    static Result call(Args... args) {
        Pointer const found = function.get();
        if (found == nullptr) return Failure::template result<Result>();
        __atomic_store_n(&slot, found, __ATOMIC_RELEASE);
        return found(args...);
    }
};

// The Windows Sockets functions that have no failure value, computed here: byte order is the
// same on every Windows, and the socket error is the thread's last error.
u_short __stdcall hostToNetworkShort(u_short value) {
    return static_cast<u_short>((value << 8) | (value >> 8));
}
u_long __stdcall hostToNetworkLong(u_long value) { return __builtin_bswap32(value); }
int __stdcall lastSocketError() { return static_cast<int>(GetLastError()); }

constexpr wchar_t kUser[] = L"user32.dll";
constexpr wchar_t kShell[] = L"shell32.dll";
constexpr wchar_t kSockets[] = L"ws2_32.dll";
constexpr wchar_t kCrypto[] = L"libcrypto-3.dll";
constexpr wchar_t kTls[] = L"libssl-3.dll";
constexpr wchar_t kCurl[] = L"libcurl-4.dll";
constexpr wchar_t kFips[] = L"ZenloFips.dll";
constexpr wchar_t kTransfer[] = L"HttpDownloader.dll";
constexpr wchar_t kTransferStartUp[] = L"rozovidivid.dll";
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

// A stdcall function's slot, holding `target` from the start.
#define ORVANI_IMPORT_SLOT(name, argumentBytes, target)                                          \
    static_assert(FirstUse<decltype(::name)>::kArgumentBytes == (argumentBytes),                 \
                  #name ": wrong stack size");                                                   \
    extern "C" decltype(&::name) importSlot_##name __asm__("__imp__" #name "@" #argumentBytes);  \
    decltype(&::name) importSlot_##name = target;                                                \
    /* The jump an import library supplies for a call (or an address) taken without the slot. */ \
    __asm__(".text\n.globl _" #name "@" #argumentBytes "\n_" #name "@" #argumentBytes            \
            ":\n\tjmp *__imp__" #name "@" #argumentBytes "\n");

#define ORVANI_FIRST_USE(dll, name, argumentBytes, failure)       \
    namespace {                                                   \
    SystemFunction<decltype(::name)> firstUse_##name{dll, #name}; \
    }                                                             \
    ORVANI_IMPORT_SLOT(name, argumentBytes,                       \
                       (&FirstUse<decltype(::name)>::call<importSlot_##name, firstUse_##name, failure>))

// A function of the system's that the library computes itself.
#define ORVANI_COMPUTED(name, argumentBytes, implementation) \
    ORVANI_IMPORT_SLOT(name, argumentBytes, &implementation)

// Any function, whatever its calling convention (C++ members of the client's libraries take
// their object in a register): the slot starts at a stub that keeps the registers and the
// stack as the caller left them, has the slot filled, and jumps to the function. There is no
// result to return for a function it cannot find, so it raises the delay-load exception for a
// missing function (0xC06D007F), after writing the error record.
extern "C" void* orvaniResolveFirstUse(void** slot, SystemFunction<void()>* const* holder) {
    SystemFunction<void()>* const function = *holder;
    void* const found = reinterpret_cast<void*>(function->get());
    if (found == nullptr) {
        DWORD const error = GetLastError();
        ORVANI_LOG(DMQ_LOG_ERROR, "cannot call " << function->name() << ": " << error);
        RaiseException(0xC06D007F, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
    __atomic_store_n(slot, found, __ATOMIC_RELEASE);
    return found;
}

#define ORVANI_FIRST_USE_SYMBOL(dll, name)                                                                   \
    namespace {                                                                                              \
    SystemFunction<void()> firstUse_##name{dll, #name, orvaniutils::win::LibraryFolder::ThisLibrary};        \
    }                                                                                                        \
    extern "C" void firstUseStub_##name() __asm__("_firstUseStub_" #name);                                   \
    extern "C" void* importSlot_##name __asm__("__imp__" #name);                                             \
    void* importSlot_##name = reinterpret_cast<void*>(&firstUseStub_##name);                                 \
    __asm__(".text\n_firstUseStub_" #name                                                                    \
            ":\n"                                                                                            \
            "\tpush %eax\n\tpush %ecx\n\tpush %edx\n"                                                        \
            "\tpush $_firstUse_" #name "_object\n\tpush $__imp__" #name                                      \
            "\n"                                                                                             \
            "\tcall _orvaniResolveFirstUse\n\tadd $8, %esp\n"                                                \
            "\tpop %edx\n\tpop %ecx\n\txchg %eax, (%esp)\n\tret\n"                                           \
            ".globl _" #name "\n_" #name ":\n\tjmp *__imp__" #name "\n");                                    \
    extern "C" SystemFunction<void()>* const firstUse_##name##_object __asm__("_firstUse_" #name "_object"); \
    SystemFunction<void()>* const firstUse_##name##_object = &firstUse_##name;

// A C function of one of the client's libraries, which live beside this one. Their headers
// do not declare the functions as imports, so calls go to a jump through the slot, which an
// import library would otherwise supply and which is defined here with the slot.
#define ORVANI_FIRST_USE_C(dll, name, failure)                                                      \
    namespace {                                                                                     \
    SystemFunction<decltype(::name)> firstUse_##name{dll, #name,                                    \
                                                     orvaniutils::win::LibraryFolder::ThisLibrary}; \
    }                                                                                               \
    extern "C" decltype(&::name) importSlot_##name __asm__("__imp__" #name);                        \
    decltype(&::name) importSlot_##name =                                                           \
        &FirstUse<decltype(::name)>::call<importSlot_##name, firstUse_##name, failure>;             \
    __asm__(".text\n.globl _" #name "\n_" #name ":\n\tjmp *__imp__" #name "\n");

// Without user32 no window exists: each function gives what it gives for a window that does
// not exist, which for the few without a failure value (DefWindowProcW, SendMessageW,
// ShowWindow, CallNextHookEx) is 0 all the same.
ORVANI_FIRST_USE(kUser, AttachThreadInput, 12, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, BringWindowToTop, 4, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, CallNextHookEx, 16, Fails<0>)
ORVANI_FIRST_USE(kUser, CreateWindowExW, 48, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, DefWindowProcW, 16, Fails<0>)
ORVANI_FIRST_USE(kUser, DestroyWindow, 4, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, GetForegroundWindow, 0, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, GetWindowLongW, 8, Fails<0>)
ORVANI_FIRST_USE(kUser, GetWindowTextW, 12, Fails<0>)
ORVANI_FIRST_USE(kUser, GetWindowThreadProcessId, 8, Fails<0>)
ORVANI_FIRST_USE(kUser, InSendMessage, 0, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, InternalGetWindowText, 12, Fails<0>)
ORVANI_FIRST_USE(kUser, IsIconic, 4, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, IsWindow, 4, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, LoadCursorW, 8, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, PostMessageW, 16, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, PostQuitMessage, 4, Returns)
ORVANI_FIRST_USE(kUser, RegisterClassExW, 4, Fails<0>)
ORVANI_FIRST_USE(kUser, SendMessageW, 16, Fails<0>)
ORVANI_FIRST_USE(kUser, SetActiveWindow, 4, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, SetFocus, 4, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, SetForegroundWindow, 4, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, SetWindowLongW, 12, Fails<0>)
ORVANI_FIRST_USE(kUser, SetWindowsHookExW, 16, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, ShowWindow, 8, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, UnhookWindowsHookEx, 4, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, EndMenu, 0, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, EnumWindows, 8, Fails<FALSE>)
ORVANI_FIRST_USE(kUser, FindWindowExW, 16, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, GetDesktopWindow, 0, Fails<nullptr>)
ORVANI_FIRST_USE(kUser, SendMessageTimeoutW, 28, Fails<0>)
ORVANI_FIRST_USE(kUser, MessageBoxExW, 20, Fails<0>)
ORVANI_FIRST_USE(kUser, SetProcessDPIAware, 0, Fails<FALSE>)

ORVANI_FIRST_USE(kShell, CommandLineToArgvW, 8, Fails<nullptr>)

// WSAStartup reports its error as its result; the others fail with the socket error.
ORVANI_FIRST_USE(kSockets, WSAStartup, 8, Fails<WSASYSNOTREADY>)
ORVANI_FIRST_USE(kSockets, WSACleanup, 0, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, WSAIoctl, 36, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, bind, 12, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, closesocket, 4, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, inet_ntop, 16, SocketFails<nullptr>)
ORVANI_FIRST_USE(kSockets, inet_pton, 12, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, recvfrom, 24, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, sendto, 24, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, setsockopt, 20, SocketFails<SOCKET_ERROR>)
ORVANI_FIRST_USE(kSockets, socket, 12, SocketFails<INVALID_SOCKET>)
ORVANI_COMPUTED(WSAGetLastError, 0, lastSocketError)
ORVANI_COMPUTED(htonl, 4, hostToNetworkLong)
ORVANI_COMPUTED(htons, 4, hostToNetworkShort)
ORVANI_COMPUTED(ntohl, 4, hostToNetworkLong)

ORVANI_FIRST_USE_C(kCrypto, EVP_CIPHER_CTX_free, Returns)
ORVANI_FIRST_USE_C(kCrypto, EVP_CIPHER_CTX_new, Fails<nullptr>)
ORVANI_FIRST_USE_C(kCrypto, EVP_CIPHER_CTX_reset, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, EVP_DecryptFinal_ex, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, EVP_DecryptInit_ex, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, EVP_DecryptUpdate, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, EVP_EncryptFinal_ex, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, EVP_EncryptInit_ex, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, EVP_EncryptUpdate, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, EVP_aes_256_cbc, Fails<nullptr>)
ORVANI_FIRST_USE_C(kCrypto, RAND_bytes, Fails<0>)

extern "C" xmlFreeFunc* importSlot_xmlFree __asm__("__imp__xmlFree");
xmlFreeFunc* importSlot_xmlFree = &xmlFreeForwarder;
// The generic handler's type carries an explicit __cdecl, the convention these calls have
// anyway, which GCC leaves out of the template arguments. Without libxml2 the handler slots
// are missing (null), which the error scope reads as nothing to put back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
ORVANI_FIRST_USE_C(kXml, __xmlGenericError, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlSetGenericErrorFunc, Returns)
#pragma GCC diagnostic pop
ORVANI_FIRST_USE_C(kXml, __xmlGenericErrorContext, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, __xmlStructuredError, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, __xmlStructuredErrorContext, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, htmlReadMemory, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlCtxtReadMemory, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlDocGetRootElement, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlFreeDoc, Returns)
ORVANI_FIRST_USE_C(kXml, xmlFreeParserCtxt, Returns)
ORVANI_FIRST_USE_C(kXml, xmlFreeTextWriter, Returns)
ORVANI_FIRST_USE_C(kXml, xmlGetProp, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlInitParser, Returns)
ORVANI_FIRST_USE_C(kXml, xmlNewParserCtxt, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlNewTextWriter, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlNodeListGetString, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlOutputBufferClose, Fails<-1>)
ORVANI_FIRST_USE_C(kXml, xmlOutputBufferCreateIO, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlReadMemory, Fails<nullptr>)
ORVANI_FIRST_USE_C(kXml, xmlSetStructuredErrorFunc, Returns)
ORVANI_FIRST_USE_C(kXml, xmlStopParser, Returns)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterEndDocument, Fails<-1>)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterEndElement, Fails<-1>)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterFlush, Fails<-1>)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterSetIndent, Fails<-1>)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterStartDocument, Fails<-1>)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterStartElement, Fails<-1>)
ORVANI_FIRST_USE_C(kXml, xmlTextWriterWriteAttribute, Fails<-1>)

// ERR_get_error without libcrypto: no error queued. FIPS_mode and FIPS_cc_mode without the
// switches: neither mode is on.
ORVANI_FIRST_USE_C(kCrypto, ENGINE_load_builtin_engines, Returns)
ORVANI_FIRST_USE_C(kCrypto, ERR_error_string_n, Returns)
ORVANI_FIRST_USE_C(kCrypto, ERR_get_error, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, ERR_get_error_all, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, ERR_load_BIO_strings, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, ERR_load_ERR_strings, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, OPENSSL_init_crypto, Fails<0>)
ORVANI_FIRST_USE_C(kCrypto, RAND_status, Fails<0>)
ORVANI_FIRST_USE_C(kTls, OPENSSL_init_ssl, Fails<0>)
ORVANI_FIRST_USE_C(kCurl, curl_global_cleanup, Returns)
ORVANI_FIRST_USE_C(kFips, FIPS_cc_mode, Fails<0>)
ORVANI_FIRST_USE_C(kFips, FIPS_cc_set, Fails<0>)
ORVANI_FIRST_USE_C(kFips, FIPS_mode, Fails<0>)
ORVANI_FIRST_USE_C(kFips, FIPS_mode_set, Fails<0>)

ORVANI_FIRST_USE_SYMBOL(kTransferStartUp, _ZN3dmq8netutils21GlobalInitLibCurlOnlyEv)
ORVANI_FIRST_USE_SYMBOL(kTransfer, _ZN14HttpDownloader14HttpDownloaderC1Ev)
ORVANI_FIRST_USE_SYMBOL(kTransfer, _ZN14HttpDownloader14HttpDownloaderC1ERKS0_)
ORVANI_FIRST_USE_SYMBOL(kTransfer, _ZN14HttpDownloader14HttpDownloaderC1EOS0_)
ORVANI_FIRST_USE_SYMBOL(kTransfer, _ZN14HttpDownloader14HttpDownloaderD1Ev)
ORVANI_FIRST_USE_SYMBOL(kTransfer, _ZN14HttpDownloader14HttpDownloaderaSERKS0_)
ORVANI_FIRST_USE_SYMBOL(kTransfer, _ZN14HttpDownloader14HttpDownloaderaSEOS0_)
ORVANI_FIRST_USE_SYMBOL(kTransfer, _ZN14HttpDownloader14HttpDownloader21CancelCurrentTransferEv)
ORVANI_FIRST_USE_SYMBOL(
    kTransfer,
    _ZN14HttpDownloader14HttpDownloader14DownloadToFileENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_St8functionIFvddEES7_IFvNS_22HttpDownloadResultEnum18HttpDownloadResultEEElb)
ORVANI_FIRST_USE_SYMBOL(
    kTransfer,
    _ZN14HttpDownloader14HttpDownloader14UploadDataPostENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERSt6vectorIS6_SaIS6_EESA_St8functionIFvddEESB_IFvNS_22HttpDownloadResultEnum18HttpDownloadResultEEEb)
ORVANI_FIRST_USE_SYMBOL(
    kTransfer,
    _ZN14HttpDownloader14HttpDownloader16DownloadToStringENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt8functionIFvddEES7_IFvRS6_NS_22HttpDownloadResultEnum18HttpDownloadResultEEElb)
