// The exception-handling policy: the callback filter through replaceable policy functions (Wine
// has none), COM's exception-handling option through a global-options object of the test's
// (Wine's accepts the option but always reports the default) and through the real one, and the
// records of every path.
#include <gtest/gtest.h>

// COM interfaces are released through Release, never deleted through a base pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <objbase.h>
#include <objidl.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "exceptionhandlinghelper_internal.h"
#include "orvaniutils/exceptionhandlinghelper.h"
#include "support/scopedseam.h"
#include "support/systemsupport.h"

namespace {

using orvaniutils::ExceptionHandlingHelper;
using testsupport::MainLogCapture;
using testsupport::ScopedSeam;
namespace internal = orvaniutils::internal;

// The category and the two function names pick the helper's records out of the log. They have to
// match what the helper logs: with a wrong name the filter finds nothing, and a check that a list
// is empty would pass without proving anything.
const char kCategory[] = "exception-handling-helper";
const char kComFunction[] = "orvaniutils::ExceptionHandlingHelper::setCOMExceptionHandlingPolicy";
const char k64bitFunction[] = "orvaniutils::ExceptionHandlingHelper::set64bitExceptionHandlingPolicy";

// The process's policy flags as the fake functions keep them.
struct FakePolicy {
    // Bit 0x1 is the callback filter, the one bit the helper changes: set means exceptions are
    // disabled, clear means they are enabled. The tests use the other bits to show that they
    // survive.
    DWORD flags = 0;
    bool getFails = false, setFails = false;
    // Counts failed attempts as well, so 0 means that the helper did not even try to write.
    int writes = 0;
};
// The fakes are plain functions with the system's signatures and no room for a context argument,
// so they reach the running test's state through this pointer. It is set only between SetUp and
// TearDown; a call outside that span would dereference null.
FakePolicy* fakePolicy = nullptr;

BOOL WINAPI fakeGet(LPDWORD flags) {
    if (fakePolicy->getFails) return FALSE;
    *flags = fakePolicy->flags;
    return TRUE;
}
BOOL WINAPI fakeSet(DWORD flags) {
    ++fakePolicy->writes;
    if (fakePolicy->setFails) return FALSE;
    fakePolicy->flags = flags;
    return TRUE;
}
const internal::UserModeExceptionPolicyFunctions kFakeFunctions{&fakeGet, &fakeSet};
// A table whose entries are null plays a system that has neither function. That differs from a
// null table pointer, which makes the helper look the real functions up.
const internal::UserModeExceptionPolicyFunctions kMissingFunctions{nullptr, nullptr};

// A global-options object that keeps the option, and counts its references so that a reference
// kept past the call shows.
class FakeGlobalOptions final : public IGlobalOptions {
public:
    FakeGlobalOptions() = default;
    FakeGlobalOptions(FakeGlobalOptions const&) = delete;
    FakeGlobalOptions& operator=(FakeGlobalOptions const&) = delete;
    virtual ~FakeGlobalOptions() = default;

    // Starts at the system's default, so a first DisableExceptions finds nothing to change, while
    // a first EnableExceptions has to write.
    ULONG_PTR value = COMGLB_EXCEPTION_HANDLE;
    bool queryFails = false, setFails = false;
    // Counts every call of Set, refused ones included.
    int sets = 0;
    LONG references = 0;

    // The factory already hands the object out as IGlobalOptions, so no other interface is
    // offered. The output is nulled on failure, as COM demands.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    // Only counts and never deletes: the object is a member of the fixture and dies with it. The
    // count starts at 0, the factory raises it to 1, and the caller's Release brings it back to 0.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    HRESULT STDMETHODCALLTYPE Set(GLOBALOPT_PROPERTIES property, ULONG_PTR newValue) override {
        ++sets;
        // Any property but the exception option is refused, so a helper that used the wrong one
        // would end in its error path instead of passing unnoticed.
        if (setFails || property != COMGLB_EXCEPTION_HANDLING) return E_FAIL;
        value = newValue;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Query(GLOBALOPT_PROPERTIES property, ULONG_PTR* current) override {
        if (queryFails || property != COMGLB_EXCEPTION_HANDLING) return E_FAIL;
        *current = value;
        return S_OK;
    }
};
FakeGlobalOptions* fakeOptions = nullptr;

// Stands in for the factory that asks COM. The reference added here belongs to the caller, who
// must release it; TearDown checks that this happened.
HRESULT makeFakeGlobalOptions(IGlobalOptions** options) {
    fakeOptions->AddRef();
    *options = fakeOptions;
    return S_OK;
}

// Reads the option from COM itself, past the helper and its replaceable factory. The calling
// thread must have COM initialized. 0xBAD marks a failure and equals neither option value, so a
// failed read cannot pass for a result.
ULONG_PTR comExceptionOption() {
    IGlobalOptions* options = nullptr;
    const CLSID globalOptions = {
        0x0000034B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    if (FAILED(CoCreateInstance(globalOptions, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalOptions,
                                reinterpret_cast<void**>(&options))))
        return 0xBAD;
    ULONG_PTR value = 0xBAD;
    if (FAILED(options->Query(COMGLB_EXCEPTION_HANDLING, &value))) value = 0xBAD;
    options->Release();
    return value;
}

// Runs each test against fresh fakes, since GoogleTest builds a new fixture for every test. The
// order of the members matters: they are destroyed in reverse, so the two seams go before the
// fakes they lead to. A test that needs something else lays its own seam over the fixture's for
// the length of its body.
class ExceptionPolicy : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.started());
        // Success is recorded at debug level only, so without this the tests that expect DEBUG
        // records would find none.
        DMQLogger_setDebugEnabled(kCategory, 1);
        fakePolicy = &policy_;
        fakeOptions = &options_;
        // S_FALSE, for a thread that already had COM initialized, counts as success too, and also
        // needs the matching CoUninitialize. The apartment model matters to the test with a second
        // thread.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override {
        CoUninitialize();
        // The object is released on every path.
        EXPECT_EQ(0, options_.references);
        fakeOptions = nullptr;
        fakePolicy = nullptr;
    }
    std::vector<std::string> records(const char* level, const char* function) const {
        return log_.records(level, kCategory, function);
    }

    MainLogCapture log_;
    FakePolicy policy_;
    FakeGlobalOptions options_;
    ScopedSeam<decltype(internal::userModeExceptionPolicyFunctions)> fakeFunctions_{
        internal::userModeExceptionPolicyFunctions, &kFakeFunctions};
    ScopedSeam<decltype(internal::globalOptionsFactory)> fakeFactory_{internal::globalOptionsFactory,
                                                                      &makeFakeGlobalOptions};
};

TEST_F(ExceptionPolicy, EnableAllClearsTheCallbackFilterThenLetsComExceptionsThrough) {
    // 0x5 has the filter bit and one foreign bit; clearing 0x1 must leave 0x4.
    policy_.flags = 0x1 | 0x4;
    ExceptionHandlingHelper::enableAllExceptions();
    EXPECT_EQ(0x4u, policy_.flags);
    EXPECT_EQ(std::vector<std::string>{"SetProcessUserModeExceptionPolicy succeeded."},
              records("DEBUG", k64bitFunction));
    EXPECT_EQ(std::vector<std::string>{"set 64bit exception handling policy to: EnableExceptions"},
              records("INFO", k64bitFunction));
    EXPECT_EQ(static_cast<ULONG_PTR>(COMGLB_EXCEPTION_DONOT_HANDLE), options_.value);
    // The filter record comes before the COM one.
    EXPECT_LT(log_.text().find("set 64bit exception handling policy"),
              log_.text().find("set COM exception handling policy"));
}

TEST_F(ExceptionPolicy, EnablingComExceptionsTwiceWritesOnlyOnce) {
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::DisableExceptions);
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    EXPECT_EQ(static_cast<ULONG_PTR>(COMGLB_EXCEPTION_DONOT_HANDLE), options_.value);
    // The first call finds the default and writes nothing, the second writes, and the third finds
    // its value in place. That makes one write, and five INFO records: three announcements and two
    // "already" notes.
    EXPECT_EQ(1, options_.sets);
    // The first call finds the system's default in place.
    EXPECT_EQ(
        (std::vector<std::string>{
            "set COM exception handling policy to: DisableExceptions", "COM exceptions already disabled.",
            "set COM exception handling policy to: EnableExceptions",
            "set COM exception handling policy to: EnableExceptions", "COM exceptions already enabled."}),
        records("INFO", kComFunction));
    EXPECT_EQ(
        std::vector<std::string>{
            "Successfully set COM exception handling policy to: COMGLB_EXCEPTION_DONOT_HANDLE."},
        records("DEBUG", kComFunction));
    EXPECT_TRUE(records("ERROR", kComFunction).empty());
}

// Both calls must write, since each finds the opposite value in place: the option goes from HANDLE
// to DONOT_HANDLE and back, with one success record for each step.
TEST_F(ExceptionPolicy, DisablingComExceptionsAfterEnablingGoesBack) {
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::DisableExceptions);
    EXPECT_EQ(static_cast<ULONG_PTR>(COMGLB_EXCEPTION_HANDLE), options_.value);
    EXPECT_EQ((std::vector<std::string>{
                  "Successfully set COM exception handling policy to: COMGLB_EXCEPTION_DONOT_HANDLE.",
                  "Successfully set COM exception handling policy to: COMGLB_EXCEPTION_HANDLE."}),
              records("DEBUG", kComFunction));
}

TEST_F(ExceptionPolicy, SuccessRecordsAreDebugOnly) {
    // Undoes the fixture's setting, and has to come before the call whose records are checked.
    DMQLogger_setDebugEnabled(kCategory, 0);
    policy_.flags = 0x1;
    ExceptionHandlingHelper::enableAllExceptions();
    EXPECT_EQ(0u, policy_.flags);
    EXPECT_EQ(static_cast<ULONG_PTR>(COMGLB_EXCEPTION_DONOT_HANDLE), options_.value);
    // Searches the whole log, not one function's records, so a debug record from either policy
    // function would show. The next check also catches a success text logged at another level.
    EXPECT_EQ(std::string::npos, log_.text().find("DEBUG"));
    EXPECT_EQ(std::string::npos, log_.text().find("succeeded"));
}

TEST_F(ExceptionPolicy, DisablingAfterEnablingSetsTheFilterAgainAndKeepsTheOtherBits) {
    // The flags start as 0x80000003. Enabling clears bit 0x1 and gives 0x80000002, disabling sets
    // it again and gives 0x80000003. The top bit shows that the full 32-bit value is carried
    // through.
    policy_.flags = 0x1 | 0x2 | 0x80000000;
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    EXPECT_EQ(0x80000002u, policy_.flags);
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::DisableExceptions);
    EXPECT_EQ(0x80000003u, policy_.flags);
    EXPECT_EQ(2, policy_.writes);
    EXPECT_EQ(std::vector<std::string>(2, "SetProcessUserModeExceptionPolicy succeeded."),
              records("DEBUG", k64bitFunction));
}

TEST_F(ExceptionPolicy, APolicyAlreadyInPlaceIsNotWritten) {
    // The foreign bit 0x2 is set both times, so the helper has to test bit 0x1 alone: 0x2 counts
    // as enabled and 0x3 as disabled. Comparing the whole value with 0 or 1 would cause two
    // needless writes.
    policy_.flags = 0x2;
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    policy_.flags = 0x3;
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::DisableExceptions);
    EXPECT_EQ(0, policy_.writes);
    EXPECT_EQ((std::vector<std::string>{"set 64bit exception handling policy to: EnableExceptions",
                                        "64bit exceptions already enabled.",
                                        "set 64bit exception handling policy to: DisableExceptions",
                                        "64bit exceptions already disabled."}),
              records("INFO", k64bitFunction));
}

// A failed read has to end the call, because without the current flags a write could destroy the
// other bits. In the second call the read gives 0x1, the write is tried and refused, and the flags
// stay 0x1.
TEST_F(ExceptionPolicy, FailuresOfTheSystemFunctionsAreRecordedAndChangeNothing) {
    policy_.flags = 0x1;
    policy_.getFails = true;
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    EXPECT_EQ(0, policy_.writes);
    policy_.getFails = false;
    policy_.setFails = true;
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    EXPECT_EQ(0x1u, policy_.flags);
    EXPECT_EQ((std::vector<std::string>{"GetProcessUserModeExceptionPolicy failed.",
                                        "SetProcessUserModeExceptionPolicy failed."}),
              records("ERROR", k64bitFunction));
    EXPECT_TRUE(records("DEBUG", k64bitFunction).empty());
}

TEST_F(ExceptionPolicy, AnUnknownPolicyLogsItsFirstRecordAsDisableAndChangesNothing) {
    const auto unknown = static_cast<ExceptionHandlingHelper::ExceptionHandlingPolicy>(2);
    policy_.flags = 0x0;
    // Moves the option off its default first. If the unknown value were treated as
    // DisableExceptions, the option would be written back and the count of sets would be 2. The
    // flags of 0x0 do the same for the filter, where disabling would have to set the bit.
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(unknown);
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(unknown);
    EXPECT_EQ(0x0u, policy_.flags);
    EXPECT_EQ(0, policy_.writes);
    EXPECT_EQ(1, options_.sets);
    EXPECT_EQ(std::vector<std::string>{"set 64bit exception handling policy to: DisableExceptions"},
              records("INFO", k64bitFunction));
    std::vector<std::string> comInfo = records("INFO", kComFunction);
    // Must be an ASSERT, because the next line indexes the second record: the first comes from the
    // enabling call, the second from the unknown value.
    ASSERT_EQ(2u, comInfo.size());
    EXPECT_EQ("set COM exception handling policy to: DisableExceptions", comInfo[1]);
    EXPECT_TRUE(records("ERROR", kComFunction).empty());
}

TEST_F(ExceptionPolicy, WithoutThePolicyFunctionsNothingIsWrittenOrLogged) {
    ScopedSeam missing(internal::userModeExceptionPolicyFunctions, &kMissingFunctions);
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::DisableExceptions);
    // Not even the announcement is logged, so the helper has to check for the functions before it
    // writes its first record.
    EXPECT_EQ(std::string::npos, log_.text().find(k64bitFunction));
}

// Wine's kernel32 has neither function, so there the real lookup finds nothing, and the call
// leaves no record; on Windows the real policy is read and written.
TEST_F(ExceptionPolicy, TheSystemsOwnFunctionsAreLookedUpAtRunTime) {
    // With no table in place, the helper has to find the functions itself.
    ScopedSeam systemFunctions(internal::userModeExceptionPolicyFunctions, nullptr);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    bool present = GetProcAddress(kernel32, "GetProcessUserModeExceptionPolicy") &&
                   GetProcAddress(kernel32, "SetProcessUserModeExceptionPolicy");
    ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingHelper::DisableExceptions);
    // Holds in both directions: records appear exactly when kernel32 exports both functions.
    EXPECT_EQ(present, log_.text().find(k64bitFunction) != std::string::npos);
    if (testsupport::runningUnderWine()) {
        EXPECT_FALSE(present);
    }
}

TEST_F(ExceptionPolicy, AComOptionThatCanNotBeReadOrWrittenIsRecorded) {
    options_.queryFails = true;
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    // A failed query ends the call before any write, since the current value is unknown.
    EXPECT_EQ(0, options_.sets);
    options_.queryFails = false;
    options_.setFails = true;
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    // The write still fails here, as setFails stays on. The error record for
    // COMGLB_EXCEPTION_HANDLE is the proof that the helper tried to overwrite the 7.
    options_.value = 7;  // neither 0 nor 1: overwritten, not taken for "already"
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::DisableExceptions);
    EXPECT_EQ((std::vector<std::string>{
                  "Failed to query COM exception handling policy.",
                  "Failed to set COM exception handling policy to: COMGLB_EXCEPTION_DONOT_HANDLE.",
                  "Failed to set COM exception handling policy to: COMGLB_EXCEPTION_HANDLE."}),
              records("ERROR", kComFunction));
    // No attempt while the query fails, then one in each of the two later calls.
    EXPECT_EQ(2, options_.sets);
}

// COM's own object. Windows keeps the option; Wine's object accepts it and reports the default
// ever after, so there only the records can show what happened.
TEST_F(ExceptionPolicy, TheRealGlobalOptionsObjectTakesTheOption) {
    ScopedSeam comFactory(internal::globalOptionsFactory, &internal::createComGlobalOptions);
    ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    EXPECT_TRUE(records("ERROR", kComFunction).empty());
    EXPECT_EQ(
        std::vector<std::string>{
            "Successfully set COM exception handling policy to: COMGLB_EXCEPTION_DONOT_HANDLE."},
        records("DEBUG", kComFunction));
    // Read through an object of its own, after the helper has finished with the one it used, so
    // the value must have outlasted that call.
    ULONG_PTR option = comExceptionOption();
    // Leaves early only if Wine really reports the default; a Wine that keeps the option goes on
    // to the full check.
    if (testsupport::runningUnderWine() && option == COMGLB_EXCEPTION_HANDLE) return;
    EXPECT_EQ(static_cast<ULONG_PTR>(COMGLB_EXCEPTION_DONOT_HANDLE), option);
}

// COM is initialized per thread, and SetUp did it for the test's thread only. This relies on the
// single-threaded apartment there: with a multithreaded one in the process, the new thread would
// belong to it implicitly and could get the object.
TEST_F(ExceptionPolicy, AThreadWithoutComGetsNoGlobalOptionsObject) {
    ScopedSeam comFactory(internal::globalOptionsFactory, &internal::createComGlobalOptions);
    std::thread withoutCom([] {
        ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingHelper::EnableExceptions);
    });
    // The join has to come before the records are read, and before the thread object is destroyed,
    // which would end the program if it were still joinable.
    withoutCom.join();
    EXPECT_EQ(std::vector<std::string>{"Failed get CLSID_GlobalOptions, getting instance failed"},
              records("ERROR", kComFunction));
}

}  // namespace
