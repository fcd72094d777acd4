// Every function that the library imports on first use, called while its DLL is refused: the
// call fails the way the function documents its failure, so that the callers' failure paths
// run. Wine reads which DLLs to refuse (WINEDLLOVERRIDES=<dll>=d) only from the environment of
// the wine command, so each DLL's suite runs as a ctest entry of its own with that variable
// (tests/cmake/speed.cmake); each suite first checks that its DLL is indeed refused. The
// program links the library's objects, so its calls go through the same import slots as the
// library's own calls do.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlwriter.h>
#include <shellapi.h>
#include <ws2tcpip.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "IPluginRuntime.h"
#include "ZenloFips.h"
#include "orvaniutils/automationutils.h"
#include "support/systemsupport.h"
#include "support/testsupport.h"
#include "support/waiting.h"
#include "win/delayload.h"
#include "win/lock.h"
#include "win/scopedhandle.h"
#include "win/socket.h"

namespace {

// Calls the imported functions, one suite per DLL, and compares both the return value and the
// thread's last error with what a caller would take for failure. Each test first proves that its
// DLL cannot be loaded and stops there if it can, because the arguments that follow are often null
// or made up and are not meant for the real functions. The macros clear the last error before a
// call and read it straight after, before gtest can change it. The socket tests go further and run
// the library's own Winsock scope and automation roles over the same failing calls.
constexpr DWORD kMissing = ERROR_MOD_NOT_FOUND;

// The call's result is the expected one and the thread's last error right after it is `error`.
#define EXPECT_FAILS_WITH(expected, error, call)  \
    do {                                          \
        SetLastError(0);                          \
        auto const result_ = (call);              \
        DWORD const error_ = GetLastError();      \
        EXPECT_EQ(expected, result_) << #call;    \
        EXPECT_EQ(DWORD(error), error_) << #call; \
    } while (0)

// A call without a result: it does nothing but leave the loader's error.
#define EXPECT_DOES_NOTHING(call)                     \
    do {                                              \
        SetLastError(0);                              \
        call;                                         \
        EXPECT_EQ(kMissing, GetLastError()) << #call; \
    } while (0)

// The owner releases the module if it did load, so the check leaves no extra reference behind.
bool systemLibraryRefused(const wchar_t* dll) {
    orvaniutils::win::UniqueModule module(orvaniutils::win::loadSystemModule(dll));
    return !module;
}

// Takes the full path beside the program, so that no DLL of the same name elsewhere can answer.
// With this flag Windows looks for the DLL's own dependencies in its folder first.
bool ownLibraryRefused(const wchar_t* dll) {
    orvaniutils::win::UniqueModule module(
        LoadLibraryExW(testsupport::besideThisProgram(dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    return !module;
}

// A made-up handle that is not null, so the calls look like ordinary ones for a window. The inner
// cast widens the number to pointer size before it becomes a handle.
HWND const kNoWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345678));

TEST(RefusedUser32, WindowFunctionsAnswerAsForAWindowThatDoesNotExist) {
    ASSERT_TRUE(systemLibraryRefused(L"user32.dll"));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    DWORD owner = 0;
    wchar_t title[8] = {};
    DWORD_PTR answer = 0;
    // The thread numbers are invented; the call fails before they could matter.
    EXPECT_FAILS_WITH(FALSE, kMissing, AttachThreadInput(1, 2, TRUE));
    EXPECT_FAILS_WITH(FALSE, kMissing, BringWindowToTop(kNoWindow));
    // Zero is also a possible answer of a working hook chain, so the last error is what shows the
    // failure here.
    EXPECT_FAILS_WITH(0, kMissing, CallNextHookEx(nullptr, 0, 0, 0));
    EXPECT_FAILS_WITH(HWND(nullptr), kMissing,
                      CreateWindowExW(0, L"c", L"t", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    EXPECT_FAILS_WITH(0, kMissing, DefWindowProcW(kNoWindow, WM_NULL, 0, 0));
    EXPECT_FAILS_WITH(FALSE, kMissing, DestroyWindow(kNoWindow));
    EXPECT_FAILS_WITH(HWND(nullptr), kMissing, GetForegroundWindow());
    // A style or user data of 0 is valid too; callers that care have to look at the last error,
    // which the macro checks.
    EXPECT_FAILS_WITH(0, kMissing, GetWindowLongW(kNoWindow, GWL_STYLE));
    EXPECT_FAILS_WITH(0, kMissing, GetWindowTextW(kNoWindow, title, 8));
    EXPECT_FAILS_WITH(DWORD(0), kMissing, GetWindowThreadProcessId(kNoWindow, &owner));
    EXPECT_FAILS_WITH(FALSE, kMissing, InSendMessage());
    EXPECT_FAILS_WITH(0, kMissing, InternalGetWindowText(kNoWindow, title, 8));
    EXPECT_FAILS_WITH(FALSE, kMissing, IsIconic(kNoWindow));
    EXPECT_FAILS_WITH(FALSE, kMissing, IsWindow(kNoWindow));
    EXPECT_FAILS_WITH(HCURSOR(nullptr), kMissing, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_FAILS_WITH(FALSE, kMissing, PostMessageW(kNoWindow, WM_NULL, 0, 0));
    // Has no result to test. The last error alone shows that the call ended at the missing
    // library.
    EXPECT_DOES_NOTHING(PostQuitMessage(0));
    EXPECT_FAILS_WITH(ATOM(0), kMissing, RegisterClassExW(&windowClass));
    EXPECT_FAILS_WITH(0, kMissing, SendMessageW(kNoWindow, WM_NULL, 0, 0));
    EXPECT_FAILS_WITH(HWND(nullptr), kMissing, SetActiveWindow(kNoWindow));
    EXPECT_FAILS_WITH(HWND(nullptr), kMissing, SetFocus(kNoWindow));
    EXPECT_FAILS_WITH(FALSE, kMissing, SetForegroundWindow(kNoWindow));
    EXPECT_FAILS_WITH(0, kMissing, SetWindowLongW(kNoWindow, GWL_USERDATA, 1));
    EXPECT_FAILS_WITH(HHOOK(nullptr), kMissing, SetWindowsHookExW(WH_CBT, nullptr, nullptr, 0));
    EXPECT_FAILS_WITH(FALSE, kMissing, ShowWindow(kNoWindow, SW_HIDE));
    EXPECT_FAILS_WITH(FALSE, kMissing, UnhookWindowsHookEx(nullptr));
    EXPECT_FAILS_WITH(FALSE, kMissing, EndMenu());
    // The null callback is harmless only because no enumeration takes place.
    EXPECT_FAILS_WITH(FALSE, kMissing, EnumWindows(nullptr, 0));
    EXPECT_FAILS_WITH(HWND(nullptr), kMissing, FindWindowExW(nullptr, nullptr, nullptr, L"t"));
    EXPECT_FAILS_WITH(HWND(nullptr), kMissing, GetDesktopWindow());
    // Zero is this function's sign for failure or time-out, so a caller must not read the answer.
    EXPECT_FAILS_WITH(0, kMissing, SendMessageTimeoutW(kNoWindow, WM_NULL, 0, 0, SMTO_BLOCK, 10, &answer));
    // Returns 0, which is no button's number, and does so at once: no box appears that would hold
    // up the test.
    EXPECT_FAILS_WITH(0, kMissing, MessageBoxExW(nullptr, L"text", L"title", MB_OK, 0));
    EXPECT_FAILS_WITH(FALSE, kMissing, SetProcessDPIAware());
}

TEST(RefusedShell32, CommandLinesAreNotSplit) {
    ASSERT_TRUE(systemLibraryRefused(L"shell32.dll"));
    int count = -1;
    // Null is the documented failure. There is then no array to read or to release, whatever the
    // count holds.
    EXPECT_FAILS_WITH(static_cast<LPWSTR*>(nullptr), kMissing, CommandLineToArgvW(L"a b", &count));
}

TEST(RefusedSockets, EveryFunctionFailsWithItsSocketError) {
    ASSERT_TRUE(systemLibraryRefused(L"ws2_32.dll"));
    WSADATA data{};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    char text[64] = {};
    int length = sizeof address;
    DWORD returned = 0;
    BOOL off = FALSE;
    // WSAStartup is the exception in this test: it returns its error code directly, so the last
    // error still shows the loader's. The functions after it return a general failure value and
    // put the socket error, WSANOTINITIALISED, where WSAGetLastError finds it.
    EXPECT_FAILS_WITH(WSASYSNOTREADY, kMissing, WSAStartup(MAKEWORD(2, 2), &data));
    EXPECT_FAILS_WITH(SOCKET_ERROR, WSANOTINITIALISED, WSACleanup());
    // Failure is INVALID_SOCKET, not 0 or null; a caller that tested for zero would go on with a
    // useless handle.
    EXPECT_FAILS_WITH(INVALID_SOCKET, WSANOTINITIALISED, socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    EXPECT_FAILS_WITH(SOCKET_ERROR, WSANOTINITIALISED,
                      bind(INVALID_SOCKET, reinterpret_cast<sockaddr*>(&address), sizeof address));
    EXPECT_FAILS_WITH(SOCKET_ERROR, WSANOTINITIALISED,
                      setsockopt(INVALID_SOCKET, SOL_SOCKET, SO_RCVTIMEO, text, sizeof(DWORD)));
    EXPECT_FAILS_WITH(
        SOCKET_ERROR, WSANOTINITIALISED,
        WSAIoctl(INVALID_SOCKET, FIONBIO, &off, sizeof off, nullptr, 0, &returned, nullptr, nullptr));
    // The result must be SOCKET_ERROR, since 0 would pass for an empty datagram and let a receive
    // loop carry on.
    EXPECT_FAILS_WITH(
        SOCKET_ERROR, WSANOTINITIALISED,
        recvfrom(INVALID_SOCKET, text, sizeof text, 0, reinterpret_cast<sockaddr*>(&address), &length));
    EXPECT_FAILS_WITH(
        SOCKET_ERROR, WSANOTINITIALISED,
        sendto(INVALID_SOCKET, "x", 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address));
    EXPECT_FAILS_WITH(SOCKET_ERROR, WSANOTINITIALISED, closesocket(INVALID_SOCKET));
    // Reports failure by a null pointer, unlike its neighbours, and the socket error is set all
    // the same.
    EXPECT_FAILS_WITH(static_cast<PCSTR>(nullptr), WSANOTINITIALISED,
                      inet_ntop(AF_INET, &address.sin_addr, text, sizeof text));
    // The text is a well-formed address. A result of 0 would mean a malformed one, so -1 is what
    // tells the missing library apart.
    EXPECT_FAILS_WITH(SOCKET_ERROR, WSANOTINITIALISED, inet_pton(AF_INET, "127.0.0.1", &address.sin_addr));
}

// The library's Winsock scope, whose start-up goes through the same slot: it keeps the
// start-up's error and, having started nothing, ends nothing (a WSACleanup would leave its
// socket error behind).
TEST(RefusedSockets, AWinsockScopeKeepsTheStartUpsErrorAndEndsNothing) {
    ASSERT_TRUE(systemLibraryRefused(L"ws2_32.dll"));
    {
        const orvaniutils::win::WinsockScope winsock;
        EXPECT_FALSE(winsock.started());
        // The scope keeps the code that WSAStartup returned, not the last error, which would be
        // the loader's.
        EXPECT_EQ(WSASYSNOTREADY, winsock.error());
        // Cleared inside the block, after the failed start-up and before the destructor runs at
        // the closing brace. Whatever the last error holds afterwards can only come from that
        // destructor.
        SetLastError(ERROR_SUCCESS);
    }
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
}

// The functions without a failure value need no DLL: byte order and the socket error.
TEST(RefusedSockets, ByteOrderAndTheSocketErrorNeedNoLibrary) {
    ASSERT_TRUE(systemLibraryRefused(L"ws2_32.dll"));
    // Network order has the high byte first, so on a little-endian machine the bytes of 0x1234
    // change places and read as 0x3412.
    EXPECT_EQ(u_short(0x3412), htons(0x1234));
    EXPECT_EQ(u_long(0x78563412), htonl(0x12345678));
    EXPECT_EQ(u_long(0x78563412), ntohl(0x12345678));
    EXPECT_EQ(u_long(INADDR_LOOPBACK), ntohl(htonl(INADDR_LOOPBACK)));
    // Winsock's error is the thread's last error, so a value set here must come back through
    // WSAGetLastError.
    SetLastError(WSAEWOULDBLOCK);
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
}

// The records of the automation roles.
class RecordingRuntime : public IPluginRuntime {
public:
    // Called on the role's thread while the test reads from its own, hence the lock. Level and
    // message are joined with a blank, so a message at level 2 is stored as "2 Failed to start
    // ...", the form the table below expects.
    void writeLog(int level, const char*, std::string, int, const char*,
                  std::wstring const& message) override {
        auto lock = mutex_.lockExclusive();
        records_.push_back(std::to_wstring(level) + L" " + message);
    }
    void writeRemoteLog(int, const char*, std::string, int, const char*, std::wstring const&) override {}
    // Every level counts as enabled, so no record is lost to a level check.
    bool isLogLevelEnabled(int) override { return true; }
    bool isRemoteLogEnabled() override { return false; }
    // Returns a copy made under the lock, which the caller can search while a role is still
    // writing.
    std::vector<std::wstring> records() {
        auto lock = mutex_.lockExclusive();
        return records_;
    }

private:
    // Guards records_; both methods that touch the list take it.
    orvaniutils::win::SrwLock mutex_;
    std::vector<std::wstring> records_;
};

// Each role logs that the socket library did not start and returns by itself (a role that
// took the missing library's zeros for success went on receiving nothing at full speed; it is
// stopped here so that the thread can be joined).
TEST(RefusedSockets, EachAutomationRoleLogsTheFailedStepAndReturns) {
    ASSERT_TRUE(systemLibraryRefused(L"ws2_32.dll"));
    testsupport::TempDir dir;
    std::wstring const bootstrap = dir.file(L"bootstrap.properties");
    // Written, and the variable set, before the instances are created and started, so they find
    // these addresses whenever they look.
    testsupport::writeFile(bootstrap, "AUTO_CLIENTS=127.0.0.1\nAUTO_SERVER=127.0.0.1\n");
    testsupport::ScopedEnv bootstrapFile(L"ORVANI_BOOTSTRAP_FILE", bootstrap.c_str());
    // The objects live until the process ends, and so does what they write to.
    static RecordingRuntime runtime;
    // Has to come before the table below, which asks for the three instances.
    orvaniutils::AutomationUtils::InitInstances(&runtime);
    // The three start methods share one signature, so a member pointer lets one loop run them all.
    // The 10091 in the expected records is WSASYSNOTREADY, the value the refused WSAStartup
    // returns.
    struct Role {
        const char* name;
        orvaniutils::AutomationUtils* object;
        void (orvaniutils::AutomationUtils::*start)(int);
        std::wstring record;
    } const roles[] = {
        {"listener", orvaniutils::AutomationUtils::GetTestInstance(),
         &orvaniutils::AutomationUtils::StartAutomationListener,
         L"2 Failed to start socket library for listener with error 10091"},
        {"host", orvaniutils::AutomationUtils::GetHostInstance(),
         &orvaniutils::AutomationUtils::StartAutomationHost,
         L"2 Failed to start socket library for host with error 10091"},
        {"client", orvaniutils::AutomationUtils::GetClientInstance(),
         &orvaniutils::AutomationUtils::StartAutomationClient,
         L"2 Failed to start socket library for client with error 10091"},
    };
    for (Role const& role : roles) {
        SCOPED_TRACE(role.name);
        // Written by the role's thread and polled by this one, so it is atomic. The thread holds
        // it by reference and must be joined before this round ends.
        std::atomic<bool> returned{false};
        std::thread running([&] {
            (role.object->*role.start)(45679);
            returned = true;
        });
        // The wait is bounded: a role that does not return becomes a failed check instead of a
        // test that hangs.
        bool const returnedByItself = testsupport::waitUntil([&] { return returned.load(); }, 10000);
        if (!returnedByItself) role.object->StopAutomation();
        // Joined before any check, because destroying a std::thread that is still joinable ends
        // the whole program.
        running.join();
        EXPECT_TRUE(returnedByItself);
        std::vector<std::wstring> const records = runtime.records();
        // The list grows from role to role, so the record is searched for rather than expected at
        // a fixed place. On a mismatch the latest record is printed.
        EXPECT_NE(records.end(), std::find(records.begin(), records.end(), role.record))
            << testsupport::utf8(records.empty() ? L"no record" : records.back());
    }
}

TEST(RefusedCrypto, CipherRandomAndStartUpFunctionsFail) {
    ASSERT_TRUE(ownLibraryRefused(L"libcrypto-3.dll"));
    unsigned char key[32] = {}, iv[16] = {}, bytes[16] = {};
    int written = 0;
    EXPECT_FAILS_WITH(static_cast<EVP_CIPHER_CTX*>(nullptr), kMissing, EVP_CIPHER_CTX_new());
    EXPECT_FAILS_WITH(static_cast<const EVP_CIPHER*>(nullptr), kMissing, EVP_aes_256_cbc());
    // OpenSSL's functions of this kind return 1 for success, so the 0 here and below takes the
    // caller's failure path. The null contexts are not touched.
    EXPECT_FAILS_WITH(0, kMissing, EVP_CIPHER_CTX_reset(nullptr));
    EXPECT_FAILS_WITH(0, kMissing, EVP_EncryptInit_ex(nullptr, nullptr, nullptr, key, iv));
    EXPECT_FAILS_WITH(0, kMissing, EVP_EncryptUpdate(nullptr, bytes, &written, bytes, 1));
    EXPECT_FAILS_WITH(0, kMissing, EVP_EncryptFinal_ex(nullptr, bytes, &written));
    EXPECT_FAILS_WITH(0, kMissing, EVP_DecryptInit_ex(nullptr, nullptr, nullptr, key, iv));
    EXPECT_FAILS_WITH(0, kMissing, EVP_DecryptUpdate(nullptr, bytes, &written, bytes, 1));
    EXPECT_FAILS_WITH(0, kMissing, EVP_DecryptFinal_ex(nullptr, bytes, &written));
    EXPECT_DOES_NOTHING(EVP_CIPHER_CTX_free(nullptr));
    // With 0 returned the buffer holds no random bytes, so a caller has to check the result before
    // it uses them.
    EXPECT_FAILS_WITH(0, kMissing, RAND_bytes(bytes, sizeof bytes));
    EXPECT_FAILS_WITH(0, kMissing, RAND_status());
    EXPECT_FAILS_WITH(0, kMissing, OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr));
    EXPECT_FAILS_WITH(0, kMissing, ERR_load_ERR_strings());
    EXPECT_FAILS_WITH(0, kMissing, ERR_load_BIO_strings());
    EXPECT_DOES_NOTHING(ENGINE_load_builtin_engines());
    // Zero normally means that the error queue is empty. A caller therefore learns of a failure
    // from the call before, not from this one.
    EXPECT_FAILS_WITH(0ul, kMissing, ERR_get_error());
}

TEST(RefusedTls, TheTlsLibraryDoesNotStart) {
    ASSERT_TRUE(ownLibraryRefused(L"libssl-3.dll"));
    // Success would be 1. This suite refuses only the TLS library, so it says nothing about
    // libcrypto.
    EXPECT_FAILS_WITH(0, kMissing, OPENSSL_init_ssl(0, nullptr));
}

TEST(RefusedCurl, TheGlobalCleanUpDoesNothing) {
    ASSERT_TRUE(ownLibraryRefused(L"libcurl-4.dll"));
    // The function returns nothing, so a clean-up on a path where libcurl could not be loaded
    // simply passes.
    EXPECT_DOES_NOTHING(curl_global_cleanup());
}

TEST(RefusedFips, NoModeIsOnAndNoneCanBeSwitched) {
    ASSERT_TRUE(ownLibraryRefused(L"ZenloFips.dll"));
    // Zero means two things here: from the two setters it is failure, even for switching off, and
    // from the two queries it is a mode that is not on.
    EXPECT_FAILS_WITH(0, kMissing, FIPS_mode_set(0));
    EXPECT_FAILS_WITH(0, kMissing, FIPS_mode());
    EXPECT_FAILS_WITH(0, kMissing, FIPS_cc_set(0));
    EXPECT_FAILS_WITH(0, kMissing, FIPS_cc_mode());
}

TEST(RefusedXml, ParsersGiveNoDocumentAndWritersFail) {
    ASSERT_TRUE(ownLibraryRefused(L"libxml2-2.dll"));
    // A well-formed document of exactly 10 characters, the length passed below, so a null result
    // cannot be put down to a parse error.
    const char document[] = "<a b=\"c\"/>";
    EXPECT_DOES_NOTHING(xmlInitParser());
    EXPECT_FAILS_WITH(xmlDocPtr(nullptr), kMissing, xmlReadMemory(document, 10, nullptr, nullptr, 0));
    EXPECT_FAILS_WITH(htmlDocPtr(nullptr), kMissing, htmlReadMemory(document, 10, nullptr, nullptr, 0));
    // Null in, null out: code that walks on from a document it did not get finds no root element
    // and no attribute.
    EXPECT_FAILS_WITH(xmlNodePtr(nullptr), kMissing, xmlDocGetRootElement(nullptr));
    EXPECT_FAILS_WITH(static_cast<xmlChar*>(nullptr), kMissing, xmlGetProp(nullptr, BAD_CAST "b"));
    EXPECT_FAILS_WITH(static_cast<xmlChar*>(nullptr), kMissing, xmlNodeListGetString(nullptr, nullptr, 1));
    EXPECT_DOES_NOTHING(xmlFreeDoc(nullptr));
    EXPECT_FAILS_WITH(xmlOutputBufferPtr(nullptr), kMissing,
                      xmlOutputBufferCreateIO(nullptr, nullptr, nullptr, nullptr));
    // The functions of the output buffer and the writer signal failure with -1. A 0 would not do,
    // since for several of them it can count the bytes written and so pass for success.
    EXPECT_FAILS_WITH(-1, kMissing, xmlOutputBufferClose(nullptr));
    EXPECT_FAILS_WITH(xmlTextWriterPtr(nullptr), kMissing, xmlNewTextWriter(nullptr));
    EXPECT_FAILS_WITH(-1, kMissing, xmlTextWriterSetIndent(nullptr, 1));
    EXPECT_FAILS_WITH(-1, kMissing, xmlTextWriterStartDocument(nullptr, nullptr, "UTF-8", nullptr));
    EXPECT_FAILS_WITH(-1, kMissing, xmlTextWriterStartElement(nullptr, BAD_CAST "a"));
    EXPECT_FAILS_WITH(-1, kMissing, xmlTextWriterWriteAttribute(nullptr, BAD_CAST "b", BAD_CAST "c"));
    EXPECT_FAILS_WITH(-1, kMissing, xmlTextWriterEndElement(nullptr));
    EXPECT_FAILS_WITH(-1, kMissing, xmlTextWriterEndDocument(nullptr));
    EXPECT_FAILS_WITH(-1, kMissing, xmlTextWriterFlush(nullptr));
    // Releasing a writer that could not be created is a plain no-op, so clean-up code can run on
    // the failure path too.
    EXPECT_DOES_NOTHING(xmlFreeTextWriter(nullptr));
    // The release function, a variable of libxml2's, releases nothing without the library.
    EXPECT_DOES_NOTHING(xmlFree(nullptr));
}

}  // namespace
