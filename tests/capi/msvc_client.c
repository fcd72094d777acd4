/* A client of the C interface built for the MSVC ABI: compiled by clang-cl for
 * i686-pc-windows-msvc and linked by lld-link against OrvaniUtils.lib, with no C run-time
 * library (this machine has none for that ABI), so it declares the few kernel32 and user32
 * functions it calls itself. It runs every function of the C interface on the table of cases
 * that the C++ interface passes (cases.h), checks the buffer and size-query rule on each text
 * result, and prints "FAIL ..." for every difference; the exit code is the number of failures.
 */
#include "capi/cases.h"
#include "orvaniutils/c/orvaniutils.h"

/* ---- The system functions and what the compiler expects of a run-time library ---- */

typedef void* HANDLE;
/* In this ABI unsigned long has 32 bits, as the system's DWORD has. */
typedef unsigned long DWORD;
typedef int BOOL;
typedef unsigned int UINT;
/* PeekMessageW fills this record, so its fields must have the order and sizes of the system's own
   message structure, and it must not be smaller. The two parameters are four bytes wide, which is
   right for the 32-bit target and would be wrong for a 64-bit one. */
typedef struct MessageRecord {
    void* window;
    UINT message;
    unsigned int wParam;
    long lParam;
    DWORD time;
    long x, y;
    DWORD reserved;
} MessageRecord;

#define SYSTEM_IMPORT __declspec(dllimport)
/* With __stdcall the called function takes its arguments off the stack, and on x86 the symbol's
   name carries their size in bytes. A parameter list written wrongly below therefore fails to link
   or upsets the stack; a new declaration has to match the system's exactly. */
#define WINAPI __stdcall
SYSTEM_IMPORT HANDLE WINAPI GetStdHandle(DWORD which);
SYSTEM_IMPORT BOOL WINAPI WriteFile(HANDLE file, void const* bytes, DWORD count, DWORD* written,
                                    void* overlapped);
SYSTEM_IMPORT void WINAPI ExitProcess(UINT code);
SYSTEM_IMPORT HANDLE WINAPI GetProcessHeap(void);
SYSTEM_IMPORT void* WINAPI HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
SYSTEM_IMPORT BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, void* block);
SYSTEM_IMPORT HANDLE WINAPI CreateThread(void* attributes, size_t stack, DWORD(__stdcall* start)(void*),
                                         void* parameter, DWORD flags, DWORD* id);
SYSTEM_IMPORT DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
SYSTEM_IMPORT BOOL WINAPI CloseHandle(HANDLE object);
SYSTEM_IMPORT DWORD WINAPI GetCurrentThreadId(void);
SYSTEM_IMPORT DWORD WINAPI GetTickCount(void);
SYSTEM_IMPORT DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, HANDLE const* handles, BOOL all,
                                                     DWORD milliseconds, DWORD mask);
SYSTEM_IMPORT DWORD WINAPI GetCurrentProcessId(void);
SYSTEM_IMPORT BOOL WINAPI RemoveDirectoryW(wchar_t const* path);
SYSTEM_IMPORT BOOL WINAPI SetEnvironmentVariableW(wchar_t const* name, wchar_t const* value);
SYSTEM_IMPORT BOOL WINAPI PeekMessageW(MessageRecord* message, void* window, UINT first, UINT last,
                                       UINT remove);
SYSTEM_IMPORT long WINAPI DispatchMessageW(MessageRecord const* message);

#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define PM_REMOVE 1u
#define QS_ALLINPUT 0x04FFu
/* The longest checkDispatcher pumps messages for outstanding requests, counted from its start, and
   also its limit for the final wait on the worker. */
#define PATIENCE_MS 20000u

/* The compiler turns loops and aggregate copies into calls of these. */
void* memset(void* target, int value, size_t count);
void* memcpy(void* target, void const* source, size_t count);
void* memset(void* target, int value, size_t count) {
    /* Writing through a volatile pointer keeps the compiler from recognising the loop as a memset
       and replacing it with a call of memset, which here would be this function calling itself
       without end. */
    volatile unsigned char* bytes = (volatile unsigned char*)target;
    while (count--) *bytes++ = (unsigned char)value;
    return target;
}
void* memcpy(void* target, void const* source, size_t count) {
    /* Volatile for the same reason as in memset. The bytes go from the lowest address upwards, so
       the two ranges must not overlap with the target above the source; the callers here pass
       separate ranges. */
    volatile unsigned char* to = (volatile unsigned char*)target;
    unsigned char const* from = (unsigned char const*)source;
    while (count--) *to++ = *from++;
    return target;
}
/* Each check keeps its buffers in a frame of its own: one frame of several pages would need the
 * run-time library's stack probe. */
#define NOT_INLINED __declspec(noinline)

/* Marks a program that uses floating point, which the run-time library would define. */
int _fltused = 0;

/* ---- Output and checks ---- */

static int failures = 0;

static size_t textLength(char const* text) {
    size_t length = 0;
    while (text[length]) ++length;
    return length;
}

/* Nothing is buffered: the text is handed to the system in one WriteFile call, so what was printed
   is out even when ExitProcess follows at once, as in allocate. */
static void print(char const* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)textLength(text), &written, 0);
}

/* The digits are written from the end of the array towards its start. For 305 the '5' goes to
   index 22, '0' to 21 and '3' to 20, and the text printed starts at 20. The loop body runs before
   its test, so 0 prints as "0". A 32-bit size_t needs at most 10 of the 23 places. */
static void printNumber(size_t value) {
    char digits[24];
    int at = 23;
    digits[at] = 0;
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value && at > 0);
    print(digits + at);
}

/* Counts first, then prints one line. The counter is plain, so this is for the thread that runs
   the checks; the dispatcher's worker thread has a counter of its own, workerFailures. */
static void fail(char const* what, char const* detail) {
    ++failures;
    print("FAIL ");
    print(what);
    print(": ");
    print(detail);
    print("\n");
}

/* The count is in bytes for both widths, so callers with wide texts multiply their length by
   sizeof(wchar_t). A count of 0 compares equal without reading either pointer. */
static int sameBytes(void const* a, void const* b, size_t count) {
    unsigned char const* x = (unsigned char const*)a;
    unsigned char const* y = (unsigned char const*)b;
    size_t i;
    for (i = 0; i < count; ++i)
        if (x[i] != y[i]) return 0;
    return 1;
}

/* The loop stops at the first difference or at the end of a, and the two characters there decide.
   "trim" against "trimleft" stops at the NUL and the 'l' and gives 0, so a name is not taken for a
   longer one that begins with it. */
static int sameName(char const* a, char const* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

/* Callers use the result without a test, since a failed allocation ends the process with exit code
   255. A request for 0 bytes is raised to 1. The memory is not cleared: whoever needs known
   contents fills it, as expectTextOut does with '#'. */
static void* allocate(size_t bytes) {
    void* block = HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1);
    if (!block) {
        print("FAIL out of memory in the client\n");
        ExitProcess(255);
    }
    return block;
}

/* For blocks from allocate: both use the process heap, and a block must be given back to the heap
   it came from. */
static void release(void* block) { HeapFree(GetProcessHeap(), 0, block); }

/* Takes the status; true when it had the expected code. */
static int expectStatus(char const* what, OuStatus* status, OuStatusCode expected) {
    /* A null status stands for success and reads as OU_OK, which checkConventions verifies.
       Everything taken from the status is read before it is released at the end, so callers hand
       the result of a call straight in and must not use the status afterwards. */
    OuStatusCode const code = ou_Status_GetCode(status);
    int const matched = code == expected;
    if (!matched) {
        ++failures;
        print("FAIL ");
        print(what);
        print(": status ");
        printNumber((size_t)code);
        print(" (");
        print(ou_Status_GetMessage(status));
        print("), expected ");
        printNumber((size_t)expected);
        print("\n");
    }
    /* Also applies when the failure was the expected one: each status object that reaches this
       point has to explain itself. */
    if (status && !ou_Status_GetMessage(status)[0]) fail(what, "a status without a message");
    ou_Status_Release(status);
    /* Callers join this result with && to their comparisons, so output values are looked at only
       after the expected status and one broken call is not reported twice. */
    return matched;
}

/* For answers that are 0 or 1: the message is chosen by the expected value alone. The comparison
   is exact, so a predicate that answers 2 where 1 is expected counts as a failure. Other
   quantities are passed in as a comparison, such as size == -1 with 1 expected. */
static void expectInt(char const* what, int expected, int actual) {
    if (expected != actual)
        fail(what, expected ? "gave 0 or another value, expected 1" : "gave non-zero, expected 0");
}

/* The expected value comes first, the actual one second; swapped arguments would still detect a
   difference but print the two numbers the wrong way round. */
static void expectUnsigned(char const* what, unsigned long expected, unsigned long actual) {
    if (expected != actual) {
        ++failures;
        print("FAIL ");
        print(what);
        print(": ");
        printNumber(actual);
        print(", expected ");
        printNumber(expected);
        print("\n");
    }
}

/* ---- The buffer and size-query rule, for every text result ---- */

typedef OuStatus* (*BufferCall)(void const* call, void* buffer, size_t capacity, size_t* length);

/* A size query, a buffer one unit too small (left untouched) and a buffer that fits. */
static void expectTextOut(char const* what, BufferCall invoke, void const* call, void const* expected,
                          size_t expectedLength, size_t unitSize) {
    /* Lengths are in units and leave out the NUL, sizes are in bytes. A wide text of 6 units needs
       (6 + 1) * 2 = 14 bytes. The block has exactly the size of the fitting buffer. */
    size_t const bytes = (expectedLength + 1) * unitSize;
    unsigned char* buffer = (unsigned char*)allocate(bytes);
    /* A start value that no result is expected to have, set anew before each of the three calls,
       shows a function that reports its status but leaves the length unwritten. */
    size_t length = 12345;
    size_t i;
    int untouched = 1;

    /* First the size query: with a null buffer and capacity 0 the function must answer
       OU_BUFFER_TOO_SMALL and still give the length needed, without the NUL. This holds for an
       empty text too, whose length is then 0. */
    if (expectStatus(what, invoke(call, 0, 0, &length), OU_BUFFER_TOO_SMALL))
        expectUnsigned(what, (unsigned long)expectedLength, (unsigned long)length);

    /* The whole block is marked, including the unit behind the capacity passed next, so a NUL
       written one place too far is noticed as well as a text cut short. */
    memset(buffer, '#', bytes);
    length = 12345;
    /* A capacity equal to the length lacks just the place for the NUL. For "secret" that is 6
       where 7 are needed, the closest a buffer can come to fitting while still being refused. */
    if (expectStatus(what, invoke(call, buffer, expectedLength, &length), OU_BUFFER_TOO_SMALL))
        expectUnsigned(what, (unsigned long)expectedLength, (unsigned long)length);
    for (i = 0; i < bytes; ++i) untouched = untouched && buffer[i] == '#';
    if (!untouched) fail(what, "a too small buffer was written to");

    /* Now the smallest capacity that fits, the length plus one. */
    length = 12345;
    if (expectStatus(what, invoke(call, buffer, expectedLength + 1, &length), OU_OK)) {
        expectUnsigned(what, (unsigned long)expectedLength, (unsigned long)length);
        /* The contents are compared only when the length is right, since a wrong length has
           already been reported by the line above. */
        if (length == expectedLength && !sameBytes(buffer, expected, expectedLength * unitSize))
            fail(what, "a different text");
        /* Byte by byte, so for wide texts both bytes of the terminating unit must be 0. Until the
           call they held '#'. */
        for (i = 0; i < unitSize; ++i)
            if (buffer[expectedLength * unitSize + i] != 0) fail(what, "no NUL after the text");
    }
    release(buffer);
}

/* ASCII and NULs widened unit by unit: the expected texts of rows shared by both widths. */
static wchar_t* widened(char const* text, size_t length) {
    /* The length is explicit, so NULs inside the text are carried over. The cast through unsigned
       char keeps a byte above 127 from being extended with its sign: 0xE9 becomes 0x00E9 and not
       0xFFE9. The caller releases the block. */
    wchar_t* wide = (wchar_t*)allocate((length + 1) * sizeof(wchar_t));
    size_t i;
    for (i = 0; i < length; ++i) wide[i] = (wchar_t)(unsigned char)text[i];
    wide[length] = 0;
    return wide;
}

/* ---- Calls of each shape ---- */

typedef OuStatus*(OU_CALL* NarrowTransform)(char const*, size_t, char*, size_t, size_t*);
/* OU_CALL is part of each pointer type because the exported functions are declared with it; a
   pointer without it would describe a different way of calling. */
typedef OuStatus*(OU_CALL* WideTransform)(wchar_t const*, size_t, wchar_t*, size_t, size_t*);
typedef OuStatus*(OU_CALL* NarrowAnswer)(char const*, size_t, int*);
typedef OuStatus*(OU_CALL* WideAnswer)(wchar_t const*, size_t, int*);
typedef OuStatus*(OU_CALL* NarrowTwoTexts)(char const*, size_t, char const*, size_t, char const*, size_t,
                                           char*, size_t, size_t*);
typedef OuStatus*(OU_CALL* WideTwoTexts)(wchar_t const*, size_t, wchar_t const*, size_t, wchar_t const*,
                                         size_t, wchar_t*, size_t, size_t*);

/* Holds what stays the same while expectTextOut repeats a call with three different buffers: the
   function and its input. The other call records below serve the same purpose for functions with
   other parameters. */
typedef struct NarrowTransformCall {
    NarrowTransform function;
    char const* text;
    size_t length;
} NarrowTransformCall;

/* The adapter between BufferCall and the real signature. The untyped pointer must point to the
   record this function casts it to; the compiler cannot check the pairing, so the record and the
   adapter have to be changed together. */
static OuStatus* invokeNarrowTransform(void const* call, void* buffer, size_t capacity, size_t* length) {
    NarrowTransformCall const* c = (NarrowTransformCall const*)call;
    return c->function(c->text, c->length, (char*)buffer, capacity, length);
}

typedef struct WideTransformCall {
    WideTransform function;
    wchar_t const* text;
    size_t length;
} WideTransformCall;

/* The capacity is passed on unchanged: it counts wchar_t units here, as the exported wide
   functions take it. */
static OuStatus* invokeWideTransform(void const* call, void* buffer, size_t capacity, size_t* length) {
    WideTransformCall const* c = (WideTransformCall const*)call;
    return c->function(c->text, c->length, (wchar_t*)buffer, capacity, length);
}

static void expectNarrowTransform(char const* what, NarrowTransform function, char const* text, size_t length,
                                  char const* expected, size_t expectedLength) {
    /* The record may live in this frame, because expectTextOut has made its last call before it
       returns. */
    NarrowTransformCall call;
    call.function = function;
    call.text = text;
    call.length = length;
    expectTextOut(what, invokeNarrowTransform, &call, expected, expectedLength, 1);
}

static void expectWideTransform(char const* what, WideTransform function, wchar_t const* text, size_t length,
                                wchar_t const* expected, size_t expectedLength) {
    WideTransformCall call;
    call.function = function;
    call.text = text;
    call.length = length;
    /* The unit size goes in beside the length, so that expectTextOut can turn units into bytes;
       the narrow form passes 1. */
    expectTextOut(what, invokeWideTransform, &call, expected, expectedLength, sizeof(wchar_t));
}

/* Conversions go from one width to the other. */
static OuStatus* invokeToUtf8(void const* call, void* buffer, size_t capacity, size_t* length) {
    /* No record is needed where a function has a single input: the context is the table's own
       text, wide here and narrow in the function below. */
    CaseWideText const* text = (CaseWideText const*)call;
    return ou_toUtf8(text->data, text->length, (char*)buffer, capacity, length);
}

static OuStatus* invokeToUtf16(void const* call, void* buffer, size_t capacity, size_t* length) {
    CaseText const* text = (CaseText const*)call;
    return ou_toUtf16(text->data, text->length, (wchar_t*)buffer, capacity, length);
}

/* One numeric field serves functions that take a bool, an int, an unsigned or a double. A double
   holds each whole number of 32 bits exactly, so the casts in invokeFormat lose nothing for such
   values. */
typedef struct ValueCall {
    char const* function;
    int wide;
    double value;
} ValueCall;

static OuStatus* invokeFormat(void const* call, void* buffer, size_t capacity, size_t* length) {
    ValueCall const* c = (ValueCall const*)call;
    char* narrow = (char*)buffer;
    wchar_t* wide = (wchar_t*)buffer;
    /* The function's name picks the call, and the buffer is read as narrow or wide accordingly.
       formatUnsigned and formatDouble write wide text and the two decimal functions narrow text
       whatever the field wide says, so the caller must ask hasNarrowForm and hasWideForm before it
       chooses a width. */
    if (sameName(c->function, "formatBool"))
        return c->wide ? ou_formatBool_w(c->value != 0, wide, capacity, length)
                       : ou_formatBool_u8(c->value != 0, narrow, capacity, length);
    if (sameName(c->function, "formatInt"))
        return c->wide ? ou_formatInt_w((int)c->value, wide, capacity, length)
                       : ou_formatInt_u8((int)c->value, narrow, capacity, length);
    if (sameName(c->function, "formatUnsigned"))
        return ou_formatUnsigned_w((unsigned int)c->value, wide, capacity, length);
    if (sameName(c->function, "formatDouble")) return ou_formatDouble_w(c->value, wide, capacity, length);
    if (sameName(c->function, "decimalToHexString"))
        return ou_decimalToHexString((unsigned long)c->value, narrow, capacity, length);
    /* The last case takes every name not matched above, so a new function in the table needs a
       line of its own before this one. */
    return ou_decimalToRGBString((unsigned long)c->value, narrow, capacity, length);
}

/* This and hasNarrowForm list the exceptions: a name mentioned in neither, such as formatBool or
   formatInt, is run in both widths by checkNumbers. */
static int hasWideForm(char const* function) {
    return !sameName(function, "decimalToHexString") && !sameName(function, "decimalToRGBString");
}
static int hasNarrowForm(char const* function) {
    return !sameName(function, "formatUnsigned") && !sameName(function, "formatDouble");
}

/* The narrow call reads its three texts from the row, the wide one from copies widened beforehand.
   Widening makes one unit of each byte, so the row's lengths are right for both. */
typedef struct TwoTextsCall {
    NarrowTwoTexts narrowFunction;
    WideTwoTexts wideFunction;
    ReplaceCase const* row;
    /* In the order of the arguments: the text, then the row's first, then its second. The caller
       allocates and releases them. */
    wchar_t const* wideTexts[3];
} TwoTextsCall;

static OuStatus* invokeNarrowTwoTexts(void const* call, void* buffer, size_t capacity, size_t* length) {
    TwoTextsCall const* c = (TwoTextsCall const*)call;
    return c->narrowFunction(c->row->text.data, c->row->text.length, c->row->first.data, c->row->first.length,
                             c->row->second.data, c->row->second.length, (char*)buffer, capacity, length);
}

static OuStatus* invokeWideTwoTexts(void const* call, void* buffer, size_t capacity, size_t* length) {
    TwoTextsCall const* c = (TwoTextsCall const*)call;
    return c->wideFunction(c->wideTexts[0], c->row->text.length, c->wideTexts[1], c->row->first.length,
                           c->wideTexts[2], c->row->second.length, (wchar_t*)buffer, capacity, length);
}

/* ---- The table's rows ---- */

static NarrowTransform narrowTransform(char const* name) {
    /* Joins the names in the table to exported functions, so that a table row can name its
       function as plain text. A name that is not listed gives null, which checkTransforms reports;
       a function added to the table needs its line here. */
    struct {
        char const* name;
        NarrowTransform function;
    } const functions[] = {
        {"toUppercase", ou_toUppercase_u8},
        {"toLowercase", ou_toLowercase_u8},
        {"trimleft", ou_trimleft_u8},
        {"trimright", ou_trimright_u8},
        {"trim", ou_trim_u8},
        {"escapeJid", ou_escapeJid_u8},
        {"unescapeJid", ou_unescapeJid_u8},
        {"getJidNode", ou_getJidNode_u8},
        {"maskString", ou_maskString_u8},
        {"escapeXMLCharacters", ou_escapeXMLCharacters_u8},
        {"encodeFileUriAsPath", ou_encodeFileUriAsPath_u8},
        {"encodeURL", ou_encodeURL_u8},
        {"decodeURL", ou_decodeURL_u8},
        {"getHostnameFromUrl", ou_getHostnameFromUrl_u8},
        {"getMimeType", ou_getMimeType_u8},
        {"getFileExtension", ou_getFileExtension_u8},
        {"getFileName", ou_getFileName_u8},
        {"getParentDirectory", ou_getParentDirectory_u8},
        {"getFileUrl", ou_getFileUrl_u8},
        {"escapeFileName", ou_escapeFileName_u8},
        {"getHistoryFileName", ou_getHistoryFileName_u8},
    };
    size_t i;
    for (i = 0; i < sizeof functions / sizeof functions[0]; ++i)
        if (sameName(functions[i].name, name)) return functions[i].function;
    return 0;
}

static WideTransform wideTransform(char const* name) {
    /* A map of its own, because the two widths do not offer the same functions: toUppercase and
       maskString are in the narrow map only, clearBlanks and getDestinationFolderNameW in this one
       only. */
    struct {
        char const* name;
        WideTransform function;
    } const functions[] = {
        {"toLowercase", ou_toLowercase_w},
        {"trimleft", ou_trimleft_w},
        {"trimright", ou_trimright_w},
        {"trim", ou_trim_w},
        {"escapeJid", ou_escapeJid_w},
        {"unescapeJid", ou_unescapeJid_w},
        {"escapeXMLCharacters", ou_escapeXMLCharacters_w},
        {"getHostnameFromUrl", ou_getHostnameFromUrl_w},
        {"clearBlanks", ou_clearBlanks_w},
        {"getFileExtension", ou_getFileExtension_w},
        {"getFileName", ou_getFileName_w},
        {"getParentDirectory", ou_getParentDirectory_w},
        {"getDestinationFolderNameW", ou_getDestinationFolderNameW},
    };
    size_t i;
    for (i = 0; i < sizeof functions / sizeof functions[0]; ++i)
        if (sameName(functions[i].name, name)) return functions[i].function;
    return 0;
}

static NarrowAnswer narrowAnswer(char const* name) {
    /* As with the transforms, null for an unknown name. These functions give an int answer through
       a pointer and no text, so they need neither a buffer nor expectTextOut. */
    struct {
        char const* name;
        NarrowAnswer function;
    } const functions[] = {
        {"isASCIIString", ou_isASCIIString_u8},
        {"isValidJid", ou_isValidJid_u8},
        {"isValidEmail", ou_isValidEmail_u8},
        {"isValidPhoneNumber", ou_isValidPhoneNumber_u8},
        {"isValidSipUri", ou_isValidSipUri_u8},
        {"isValidSipUriWithDTMF", ou_isValidSipUriWithDTMF_u8},
        {"isWebUrl", ou_isWebUrl_u8},
        {"isImage", ou_isImage_u8},
        {"shouldOpen", ou_shouldOpen_u8},
        {"isImageFileType", ou_isImageFileType_u8},
        {"fileExists", ou_fileExists_u8},
        {"directoryExists", ou_directoryExists_u8},
        {"checkFileReadPermissions", ou_checkFileReadPermissions_u8},
    };
    size_t i;
    for (i = 0; i < sizeof functions / sizeof functions[0]; ++i)
        if (sameName(functions[i].name, name)) return functions[i].function;
    return 0;
}

static WideAnswer wideAnswer(char const* name) {
    if (sameName(name, "isValidJid")) return ou_isValidJid_w;
    if (sameName(name, "isWebUrl")) return ou_isWebUrl_w;
    /* The table names this function and the next without the URLUtils_ that the exported names
       carry. */
    if (sameName(name, "ValidURL")) return ou_URLUtils_ValidURL_w;
    if (sameName(name, "checkUrlConnection")) return ou_URLUtils_checkUrlConnection_w;
    return 0;
}

static NOT_INLINED void checkTransforms(void) {
    size_t i;
    for (i = 0; i < sizeof kTransformCases / sizeof kTransformCases[0]; ++i) {
        TransformCase const* c = &kTransformCases[i];
        NarrowTransform const function = narrowTransform(c->function);
        if (!function) {
            /* A row whose function is in no map counts as a failure and the loop goes on, so that
               a case added to the shared table cannot be passed over unnoticed on this side. */
            fail(c->function, "no such narrow function in the client's map");
            continue;
        }
        expectNarrowTransform(c->function, function, c->input.data, c->input.length, c->expected.data,
                              c->expected.length);
    }
    for (i = 0; i < sizeof kWideTransformCases / sizeof kWideTransformCases[0]; ++i) {
        /* The wide rows carry wide inputs and wide expected texts of their own; nothing is widened
           from the narrow rows here. */
        WideTransformCase const* c = &kWideTransformCases[i];
        WideTransform const function = wideTransform(c->function);
        if (!function) {
            fail(c->function, "no such wide function in the client's map");
            continue;
        }
        expectWideTransform(c->function, function, c->input.data, c->input.length, c->expected.data,
                            c->expected.length);
    }
}

static NOT_INLINED void checkAnswers(void) {
    size_t i;
    int answer = -1;
    for (i = 0; i < sizeof kPredicateCases / sizeof kPredicateCases[0]; ++i) {
        PredicateCase const* c = &kPredicateCases[i];
        NarrowAnswer const function = narrowAnswer(c->function);
        if (!function) {
            fail(c->function, "no such narrow function in the client's map");
            continue;
        }
        /* Reset for each row: -1 is neither answer, so a function that reports success without
           writing one is caught and does not inherit the answer of the row before. */
        answer = -1;
        if (expectStatus(c->function, function(c->input.data, c->input.length, &answer), OU_OK))
            expectInt(c->function, c->expected, answer);
    }
    for (i = 0; i < sizeof kWidePredicateCases / sizeof kWidePredicateCases[0]; ++i) {
        WidePredicateCase const* c = &kWidePredicateCases[i];
        WideAnswer const function = wideAnswer(c->function);
        if (!function) {
            fail(c->function, "no such wide function in the client's map");
            continue;
        }
        answer = -1;
        if (expectStatus(c->function, function(c->input.data, c->input.length, &answer), OU_OK))
            expectInt(c->function, c->expected, answer);
    }
    /* The two lists of digits end with a zero element, which the loop stops at, and so have no
       count. */
    for (i = 0; kValidDigits[i]; ++i) {
        if (expectStatus("isValidDigit", ou_isValidDigit(kValidDigits[i], &answer), OU_OK))
            expectInt("isValidDigit", 1, answer);
    }
    for (i = 0; kInvalidDigits[i]; ++i) {
        if (expectStatus("isValidDigit", ou_isValidDigit(kInvalidDigits[i], &answer), OU_OK))
            expectInt("isValidDigit", 0, answer);
    }
    /* 160 is the no-break space, which must count as white space although it lies outside ASCII. */
    if (expectStatus("isWhiteSpace", ou_isWhiteSpace(160, &answer), OU_OK))
        expectInt("isWhiteSpace", 1, answer);
    if (expectStatus("isWhiteSpace", ou_isWhiteSpace('x', &answer), OU_OK))
        expectInt("isWhiteSpace", 0, answer);
}

static NOT_INLINED void checkConversions(void) {
    size_t i;
    /* Each row is used in both directions, so the table may hold only pairs that turn into each
       other without loss. Texts that do not survive the way back are in the two groups below. */
    for (i = 0; i < sizeof kConversionCases / sizeof kConversionCases[0]; ++i) {
        ConversionCase const* c = &kConversionCases[i];
        expectTextOut("toUtf8", invokeToUtf8, &c->wide, c->narrow.data, c->narrow.length, 1);
        expectTextOut("toUtf16", invokeToUtf16, &c->narrow, c->wide.data, c->wide.length, sizeof(wchar_t));
    }
    for (i = 0; i < sizeof kToWideOnlyCases / sizeof kToWideOnlyCases[0]; ++i) {
        /* Not UTF-8: U+FFFD in the wide form, so its UTF-8 is the row's expected text. */
        CaseText const* input = &kToWideOnlyCases[i].input;
        /* Room for 15 units and the NUL; a longer row would show up as OU_BUFFER_TOO_SMALL where
           OU_OK is expected. */
        wchar_t converted[16];
        size_t length = 0;
        if (expectStatus("toUtf16", ou_toUtf16(input->data, input->length, converted, 16, &length), OU_OK)) {
            /* The converted text becomes the input of the way back: invalid bytes go in, their
               replacement characters come out as UTF-8, and that is what the row states. The
               length comes from the first conversion, so a NUL among the bytes would not shorten
               it. */
            CaseWideText wideText;
            wideText.data = converted;
            wideText.length = length;
            expectTextOut("toUtf16 of invalid UTF-8", invokeToUtf8, &wideText,
                          kToWideOnlyCases[i].expected.data, kToWideOnlyCases[i].expected.length, 1);
        }
    }
    /* Only from wide to narrow: the result cannot turn back into the surrogate, so the pair is not
       among the two-way rows. */
    expectTextOut("toUtf8 of a lone surrogate", invokeToUtf8, &kLoneSurrogate, kLoneSurrogateAsUtf8.data,
                  kLoneSurrogateAsUtf8.length, 1);
}

static NOT_INLINED void checkNumbers(void) {
    size_t i;
    for (i = 0; i < sizeof kUnsignedParseCases / sizeof kUnsignedParseCases[0]; ++i) {
        NumberTextCase const* c = &kUnsignedParseCases[i];
        if (sameName(c->function, "toUnsignedShort")) {
            /* The out-value has to have the exact type the function writes through the pointer,
               hence a variable per branch. It starts at 1, so that a function that leaves it alone
               is noticed in the rows that expect 0. */
            unsigned short value = 1;
            if (expectStatus(c->function, ou_toUnsignedShort_w(c->input.data, c->input.length, &value),
                             OU_OK))
                expectUnsigned(c->function, c->expected, value);
        } else {
            unsigned long value = 1;
            if (expectStatus(c->function, ou_toUnsignedLong_w(c->input.data, c->input.length, &value), OU_OK))
                expectUnsigned(c->function, c->expected, value);
        }
    }
    for (i = 0; i < sizeof kSignedLongCases / sizeof kSignedLongCases[0]; ++i) {
        /* Compared directly and reported by its input text: expectUnsigned would take a negative
           number as a large unsigned one and print it that way. */
        long value = 1;
        if (expectStatus(
                "toSignedLong",
                ou_toSignedLong_u8(kSignedLongCases[i].input.data, kSignedLongCases[i].input.length, &value),
                OU_OK) &&
            value != kSignedLongCases[i].expected)
            fail("toSignedLong", kSignedLongCases[i].input.data);
    }
    for (i = 0; i < sizeof kHexStringCases / sizeof kHexStringCases[0]; ++i) {
        unsigned long value = 1;
        if (expectStatus("hexStringToDecimal",
                         ou_hexStringToDecimal_u8(kHexStringCases[i].input.data,
                                                  kHexStringCases[i].input.length, &value),
                         OU_OK))
            expectUnsigned("hexStringToDecimal", kHexStringCases[i].expected, value);
    }
    for (i = 0; i < sizeof kParseIntCases / sizeof kParseIntCases[0]; ++i) {
        ParseIntCase const* c = &kParseIntCases[i];
        /* The default value is part of the row, since it decides the result for a text that is not
           a number. On a difference the input is not printed, because it is wide and fail takes
           narrow text. */
        int value = 1;
        if (expectStatus("parseInt", ou_parseInt_w(c->input.data, c->input.length, c->defaultValue, &value),
                         OU_OK) &&
            value != c->expected)
            fail("parseInt", "a different number");
    }
    for (i = 0; i < sizeof kBoolParseCases / sizeof kBoolParseCases[0]; ++i) {
        BoolParseCase const* c = &kBoolParseCases[i];
        /* One narrow row tests both widths. The input text itself is the name in the failure line,
           which tells the rows of this single function apart. */
        wchar_t* wide = widened(c->input.data, c->input.length);
        int value = -1;
        if (expectStatus("toBool", ou_toBool_u8(c->input.data, c->input.length, c->defaultValue, &value),
                         OU_OK))
            expectInt(c->input.data, c->expected, value);
        if (expectStatus("toBool", ou_toBool_w(wide, c->input.length, c->defaultValue, &value), OU_OK))
            expectInt(c->input.data, c->expected, value);
        release(wide);
    }
    for (i = 0; i < sizeof kFormatCases / sizeof kFormatCases[0]; ++i) {
        FormatCase const* c = &kFormatCases[i];
        ValueCall call;
        call.function = c->function;
        call.value = c->value;
        /* A function may have one form or both: formatInt is run twice, formatDouble wide only,
           decimalToHexString narrow only. The record is shared and just its field wide changes. */
        if (hasNarrowForm(c->function)) {
            call.wide = 0;
            expectTextOut(c->function, invokeFormat, &call, c->expected.data, c->expected.length, 1);
        }
        if (hasWideForm(c->function)) {
            /* The expected text is stored narrow once and widened for the wide run, which suffices
               because the rows are ASCII. */
            wchar_t* wide = widened(c->expected.data, c->expected.length);
            call.wide = 1;
            expectTextOut(c->function, invokeFormat, &call, wide, c->expected.length, sizeof(wchar_t));
            release(wide);
        }
    }
}

/* Reduces a comparison result to -1, 0 or 1, so that the table states an order and not a
   particular number: for -7 it is 0 - 1 = -1. */
static int sign(int value) { return (value > 0) - (value < 0); }

static NOT_INLINED void checkComparisons(void) {
    size_t i;
    for (i = 0; i < sizeof kCompareCases / sizeof kCompareCases[0]; ++i) {
        CompareCase const* c = &kCompareCases[i];
        /* The lengths of the narrow texts are used for the widened copies as well, one unit for
           each byte. */
        wchar_t* wa = widened(c->a.data, c->a.length);
        wchar_t* wb = widened(c->b.data, c->b.length);
        /* A function that answers 0 or 1 cannot give 99, so a result that was not written differs
           from what such a row expects. */
        int narrow = 99, wide = 99, hasWide = 1;
        OuStatus* narrowStatus;
        OuStatus* wideStatus = 0;
        if (sameName(c->function, "caseInsensitiveStringCompare")) {
            narrowStatus =
                ou_caseInsensitiveStringCompare_u8(c->a.data, c->a.length, c->b.data, c->b.length, &narrow);
            wideStatus = ou_caseInsensitiveStringCompare_w(wa, c->a.length, wb, c->b.length, &wide);
            /* Only the ordering comparison passes through sign; the equality and prefix tests must
               give exactly the number in the table. */
            narrow = sign(narrow);
            wide = sign(wide);
        } else if (sameName(c->function, "caseInsensitiveStringEquals")) {
            narrowStatus =
                ou_caseInsensitiveStringEquals_u8(c->a.data, c->a.length, c->b.data, c->b.length, &narrow);
            wideStatus = ou_caseInsensitiveStringEquals_w(wa, c->a.length, wb, c->b.length, &wide);
        } else if (sameName(c->function, "startsWith")) {
            narrowStatus = ou_startsWith_u8(c->a.data, c->a.length, c->b.data, c->b.length, &narrow);
            /* There is no wide call in this branch. The wide status is then still null and would
               read as success, so hasWide must be 0 or the unwritten 99 would be compared with the
               expected answer. */
            hasWide = 0;
        } else {
            /* Any other name lands here, so a further comparing function in the table needs a
               branch above. */
            narrowStatus = ou_endsWith_u8(c->a.data, c->a.length, c->b.data, c->b.length, &narrow);
            wideStatus = ou_endsWith_w(wa, c->a.length, wb, c->b.length, &wide);
        }
        /* Both statuses pass through expectStatus, which releases them. The failure line shows the
           first of the two texts. */
        if (expectStatus(c->function, narrowStatus, OU_OK) && narrow != c->expected)
            fail(c->function, c->a.data);
        if (hasWide && expectStatus(c->function, wideStatus, OU_OK) && wide != c->expected)
            fail(c->function, c->a.data);
        release(wa);
        release(wb);
    }
}

static NOT_INLINED void checkReplacingAndSplitting(void) {
    size_t i, t;
    for (i = 0; i < sizeof kReplaceCases / sizeof kReplaceCases[0]; ++i) {
        ReplaceCase const* c = &kReplaceCases[i];
        int const replacing = sameName(c->function, "replaceAll");
        TwoTextsCall call;
        wchar_t* expected = widened(c->expected.data, c->expected.length);
        /* The same row format serves both functions: a text and two more texts. Whatever is not
           replaceAll is treated as escapeCharacter, so the table may not name a third function
           without a change here. */
        call.narrowFunction = replacing ? ou_replaceAll_u8 : ou_escapeCharacter_u8;
        call.wideFunction = replacing ? ou_replaceAll_w : ou_escapeCharacter_w;
        call.row = c;
        call.wideTexts[0] = widened(c->text.data, c->text.length);
        call.wideTexts[1] = widened(c->first.data, c->first.length);
        call.wideTexts[2] = widened(c->second.data, c->second.length);
        expectTextOut(c->function, invokeNarrowTwoTexts, &call, c->expected.data, c->expected.length, 1);
        expectTextOut(c->function, invokeWideTwoTexts, &call, expected, c->expected.length, sizeof(wchar_t));
        /* The fields point to const because the calls only read them; the cast gives the blocks
           back as what allocate returned. */
        for (t = 0; t < 3; ++t) release((void*)call.wideTexts[t]);
        release(expected);
    }
    {
        /* This function takes single units in place of texts. The length must be 5, and the
           comparison covers sizeof replaced, which is 6 units or 12 bytes, so the NUL is checked
           along with the text. */
        static wchar_t const path[] = L"a/b/c";
        static wchar_t const replaced[] = L"a\\b\\c";
        wchar_t buffer[8];
        size_t length = 0;
        if (expectStatus("replaceAllUnits", ou_replaceAllUnits_w(path, 5, L'/', L'\\', buffer, 8, &length),
                         OU_OK) &&
            (length != 5 || !sameBytes(buffer, replaced, sizeof replaced)))
            fail("replaceAllUnits", "a different text");
    }
    for (i = 0; i < sizeof kSplitCases / sizeof kSplitCases[0]; ++i) {
        SplitCase const* c = &kSplitCases[i];
        OuStringList* list = 0;
        OuWideStringList* wideList = 0;
        wchar_t* wideText = widened(c->text.data, c->text.length);
        wchar_t* wideDelimiters = widened(c->delimiters.data, c->delimiters.length);
        if (expectStatus(
                "split",
                ou_split_u8(c->text.data, c->text.length, c->delimiters.data, c->delimiters.length, &list),
                OU_OK)) {
            /* A wrong count is reported here but does not end the check; the loop below then stops
               at the smaller of the two counts and reads neither the list nor the table past its
               end. */
            expectUnsigned("split count", (unsigned long)c->tokenCount,
                           (unsigned long)ou_StringList_GetCount(list));
            for (t = 0; t < c->tokenCount && t < ou_StringList_GetCount(list); ++t) {
                char const* token = 0;
                size_t length = 0;
                /* The pointer is read while the list is alive and is not released on its own. The
                   length is checked before the bytes, so the comparison does not run past a
                   shorter token, and the unit after the token must be NUL. */
                if (expectStatus("split item", ou_StringList_GetItem(list, t, &token, &length), OU_OK) &&
                    (length != c->tokens[t].length || !sameBytes(token, c->tokens[t].data, length) ||
                     token[length]))
                    fail("split", c->text.data);
            }
            {
                char const* token = 0;
                size_t length = 0;
                /* The first index after the last item is refused. This also covers an empty
                   result, where index 0 is already too far. */
                expectStatus("split item past the end",
                             ou_StringList_GetItem(list, c->tokenCount, &token, &length),
                             OU_INVALID_ARGUMENT);
            }
            ou_StringList_Release(list);
        }
        if (expectStatus(
                "split wide",
                ou_split_w(wideText, c->text.length, wideDelimiters, c->delimiters.length, &wideList),
                OU_OK)) {
            expectUnsigned("split wide count", (unsigned long)c->tokenCount,
                           (unsigned long)ou_WideStringList_GetCount(wideList));
            for (t = 0; t < c->tokenCount && t < ou_WideStringList_GetCount(wideList); ++t) {
                wchar_t const* token = 0;
                size_t length = 0;
                /* The table holds the tokens narrow, so each is widened for its comparison and
                   released before the next. */
                wchar_t* expected = widened(c->tokens[t].data, c->tokens[t].length);
                if (expectStatus("split wide item", ou_WideStringList_GetItem(wideList, t, &token, &length),
                                 OU_OK) &&
                    (length != c->tokens[t].length || !sameBytes(token, expected, length * sizeof(wchar_t))))
                    fail("split wide", c->text.data);
                release(expected);
            }
            ou_WideStringList_Release(wideList);
        }
        release(wideText);
        release(wideDelimiters);
    }
    /* A null list counts as an empty one, so the count may be asked for without a test. */
    expectUnsigned("count of no list", 0, (unsigned long)ou_StringList_GetCount(0));
}

/* ---- Bytes, digests, SHA-256 ---- */

typedef struct BytesCall {
    /* Non-zero chooses Hex2ASC, zero hexToString; the two take the same arguments. */
    int upperCase;
    CaseText const* bytes;
} BytesCall;

static OuStatus* invokeBytes(void const* call, void* buffer, size_t capacity, size_t* length) {
    BytesCall const* c = (BytesCall const*)call;
    /* The table keeps its bytes as a narrow text with a length. Read as unsigned char they keep
       their values from 0 to 255, and a 0 byte does not end them. */
    unsigned char const* bytes = (unsigned char const*)c->bytes->data;
    return c->upperCase ? ou_Hex2ASC(bytes, c->bytes->length, (char*)buffer, capacity, length)
                        : ou_hexToString(bytes, c->bytes->length, (char*)buffer, capacity, length);
}

typedef struct DigestCall {
    /* Chooses between the whole digest text and its first 32 characters; the input is the same for
       both. */
    int first32;
    wchar_t const* text;
    size_t length;
} DigestCall;

static OuStatus* invokeDigest(void const* call, void* buffer, size_t capacity, size_t* length) {
    DigestCall const* c = (DigestCall const*)call;
    return c->first32 ? ou_Sha256_GetFirst32_w(c->text, c->length, (wchar_t*)buffer, capacity, length)
                      : ou_Sha256String_w(c->text, c->length, (wchar_t*)buffer, capacity, length);
}

/* The context's digest in upper-case hexadecimal, through Hex2ASC. */
static void expectContextDigest(char const* what, OuSha256 const* context, char const* expectedHex) {
    /* The raw digest is turned to text by the library's own Hex2ASC, so a mistake there would show
       up here too. The text has two digits a byte, 64 in all, and one place for the NUL. Reading
       takes the context as const: the caller can go on updating it, as checkDigests does. */
    unsigned char digest[OU_SHA256_DIGEST_SIZE];
    char hex[2 * OU_SHA256_DIGEST_SIZE + 1];
    size_t length = 0;
    if (expectStatus(what, ou_Sha256_GetDigest(context, digest), OU_OK) &&
        expectStatus(what, ou_Hex2ASC(digest, sizeof digest, hex, sizeof hex, &length), OU_OK) &&
        (length != 64 || !sameBytes(hex, expectedHex, 64)))
        fail(what, "a different digest");
}

static NOT_INLINED void checkDigests(void) {
    static char const emptyDigest[] = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
    static char const digestOfA[] = "CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB";
    size_t i;
    OuSha256* context = 0;
    char* mebibyte = (char*)allocate(CASE_MEBIBYTE);
    for (i = 0; i < sizeof kBytesCases / sizeof kBytesCases[0]; ++i) {
        BytesCall call;
        /* The row's name selects the function; any name but Hex2ASC means hexToString. */
        call.upperCase = sameName(kBytesCases[i].function, "Hex2ASC");
        call.bytes = &kBytesCases[i].bytes;
        expectTextOut(kBytesCases[i].function, invokeBytes, &call, kBytesCases[i].expected.data,
                      kBytesCases[i].expected.length, 1);
    }
    for (i = 0; i < sizeof kDigestCases / sizeof kDigestCases[0]; ++i) {
        DigestCase const* c = &kDigestCases[i];
        wchar_t* expected = widened(c->expected.data, c->expected.length);
        DigestCall call;
        call.text = c->text.data;
        call.length = c->text.length;
        call.first32 = 0;
        expectTextOut("Sha256String", invokeDigest, &call, expected, c->expected.length, sizeof(wchar_t));
        call.first32 = 1;
        /* The shortened digest must be the beginning of the full one, so the same expected text is
           used with its length cut to 32. A text that is shorter than that is compared whole. */
        expectTextOut("Sha256_GetFirst32", invokeDigest, &call, expected,
                      c->expected.length < 32 ? c->expected.length : 32, sizeof(wchar_t));
        release(expected);
    }
    {
        /* The C++ function would stop at the NUL: refused rather than a digest of "a". */
        wchar_t buffer[80];
        size_t length = 0;
        expectStatus("Sha256String with a NUL", ou_Sha256String_w(L"a\0b", 3, buffer, 80, &length),
                     OU_INVALID_ARGUMENT);
        /* The same literal without an explicit length: now the text ends at its NUL, and the
           digest of "a" is right where the explicit length 3 was refused. */
        if (expectStatus("Sha256String up to the NUL",
                         ou_Sha256String_w(L"a\0b", OU_NUL_TERMINATED, buffer, 80, &length), OU_OK)) {
            wchar_t* expected = widened(digestOfA, 64);
            if (length != 64 || !sameBytes(buffer, expected, 64 * sizeof(wchar_t)))
                fail("Sha256String", "of \"a\"");
            release(expected);
        }
    }

    if (!expectStatus("Sha256_Create", ou_Sha256_Create(&context), OU_OK)) return;
    /* A context is ready for use as soon as it is created: its digest is that of no bytes at all,
       without a call of Sha256_Init first. */
    expectContextDigest("a new context", context, emptyDigest);
    /* The digest was just read from this context. That "abc" still gives its known digest shows
       that reading one does not end or disturb the computation. */
    expectStatus("Sha256_Update", ou_Sha256_Update(context, "abc", 3), OU_OK);
    expectContextDigest("abc", context, kDigestCases[0].expected.data);
    /* A refused update must leave the state as it was, so the digest of "abc" is checked again
       afterwards. A null pointer is refused here because the length is not 0. */
    expectStatus("Sha256_Update of null bytes", ou_Sha256_Update(context, 0, 1), OU_INVALID_ARGUMENT);
    expectContextDigest("abc after a refused update", context, kDigestCases[0].expected.data);
    memset(mebibyte, 'a', CASE_MEBIBYTE);
    /* Starts the same context again: what was added before, "abc", must have no part in the next
       digest. */
    expectStatus("Sha256_Init", ou_Sha256_Init(context), OU_OK);
    expectContextDigest("a started context", context, emptyDigest);
    expectStatus("Sha256_Update", ou_Sha256_Update(context, mebibyte, CASE_MEBIBYTE), OU_OK);
    expectContextDigest("a mebibyte at once", context, kMebibyteOfADigest);
    expectStatus("Sha256_Init", ou_Sha256_Init(context), OU_OK);
    /* The result may not depend on how the input is cut. 1000 is no multiple of SHA-256's block of
       64 bytes, so pieces begin and end inside blocks. For 1048576 bytes there are 1048 full
       pieces and a last one of 576, which the condition in the call works out. */
    for (i = 0; i < CASE_MEBIBYTE; i += 1000)
        expectStatus(
            "Sha256_Update",
            ou_Sha256_Update(context, mebibyte + i, CASE_MEBIBYTE - i < 1000 ? CASE_MEBIBYTE - i : 1000),
            OU_OK);
    expectContextDigest("a mebibyte in pieces", context, kMebibyteOfADigest);
    ou_Sha256_Release(context);
    expectStatus("Sha256_GetDigest of no context", ou_Sha256_GetDigest(0, 0), OU_INVALID_ARGUMENT);
    release(mebibyte);
}

/* ---- Secure strings ---- */

static OuStatus* invokeSecureRead(void const* call, void* buffer, size_t capacity, size_t* length) {
    /* The handle itself serves as the context, so no call record is needed. The secure string is
       read several times by expectTextOut and must give the same text each time. */
    return ou_SecureString_Read_u8((OuSecureString const*)call, (char*)buffer, capacity, length);
}

static OuStatus* invokeSecureReadWide(void const* call, void* buffer, size_t capacity, size_t* length) {
    return ou_SecureString_Read_w((OuSecureString const*)call, (wchar_t*)buffer, capacity, length);
}

static NOT_INLINED void checkSecureStrings(void) {
    OuSecureString* secret = 0;
    OuSecureString* copy = 0;
    OuSecureString* empty = 0;
    OuSecureString* large = 0;
    OuSecureStringList* tokens = 0;
    int answer = -1;
    char* mebibyte = (char*)allocate(CASE_MEBIBYTE);

    /* The length 11 covers "secret", the NUL and "tail", but the stored text ends at the NUL and
       reads back as 6 characters, in either width. */
    if (expectStatus("SecureString_Create", ou_SecureString_Create("secret\0tail", 11, &secret), OU_OK)) {
        expectTextOut("SecureString_Read_u8 up to the NUL", invokeSecureRead, secret, "secret", 6, 1);
        expectTextOut("SecureString_Read_w", invokeSecureReadWide, secret, L"secret", 6, sizeof(wchar_t));
        if (expectStatus("SecureString_IsEmpty", ou_SecureString_IsEmpty(secret, &answer), OU_OK))
            expectInt("SecureString_IsEmpty", 0, answer);
        if (expectStatus("SecureString_Copy", ou_SecureString_Copy(secret, &copy), OU_OK)) {
            /* The original goes first and the copy is read afterwards, which would fail if the
               copy merely pointed at the original's text. */
            ou_SecureString_Release(secret);
            expectTextOut("a copy outliving its original", invokeSecureRead, copy, "secret", 6, 1);
            ou_SecureString_Release(copy);
        }
    }
    /* A null text with length 0 is a valid empty string and not an error; reading it follows the
       same buffer rule, with one unit needed for the NUL. */
    if (expectStatus("SecureString_Create empty", ou_SecureString_Create(0, 0, &empty), OU_OK)) {
        if (expectStatus("SecureString_IsEmpty", ou_SecureString_IsEmpty(empty, &answer), OU_OK))
            expectInt("SecureString_IsEmpty of an empty text", 1, answer);
        expectTextOut("SecureString_Read_u8 of an empty string", invokeSecureRead, empty, "", 0, 1);
        ou_SecureString_Release(empty);
    }
    /* A text of this size must come back whole through the same three calls as a short one; the
       input block serves as the expected text. */
    memset(mebibyte, 's', CASE_MEBIBYTE);
    if (expectStatus("SecureString_Create of a mebibyte",
                     ou_SecureString_Create(mebibyte, CASE_MEBIBYTE, &large), OU_OK)) {
        expectTextOut("SecureString_Read_u8 of a mebibyte", invokeSecureRead, large, mebibyte, CASE_MEBIBYTE,
                      1);
        ou_SecureString_Release(large);
    }
    if (expectStatus("SecureString_Create",
                     ou_SecureString_Create("user pass,word", OU_NUL_TERMINATED, &secret), OU_OK)) {
        /* The last text argument is a set of separator characters: both the space and the comma
           cut, so "user pass,word" gives user, pass and word, and index 2 is the last. */
        if (expectStatus("SecureString_Split", ou_SecureString_Split(secret, L" ,", 2, &tokens), OU_OK)) {
            OuSecureString* token = 0;
            expectUnsigned("SecureString_Split count", 3,
                           (unsigned long)ou_SecureStringList_GetCount(tokens));
            if (expectStatus("SecureStringList_GetItem", ou_SecureStringList_GetItem(tokens, 2, &token),
                             OU_OK)) {
                /* An item is a handle of its own, unlike the items of OuStringList: it stays valid
                   when the list is released and has to be released itself. Both branches release
                   the list once. */
                ou_SecureStringList_Release(tokens);
                expectTextOut("a token outliving its list", invokeSecureRead, token, "word", 4, 1);
                ou_SecureString_Release(token);
            } else {
                ou_SecureStringList_Release(tokens);
            }
        }
        ou_SecureString_Release(secret);
    }
    /* Releasing a handle and asking about one differ: a question about a null string is refused as
       an argument. */
    expectStatus("SecureString_IsEmpty of no string", ou_SecureString_IsEmpty(0, &answer),
                 OU_INVALID_ARGUMENT);
    release(mebibyte);
}

/* ---- Mebibyte texts ---- */

static NOT_INLINED void checkMebibyteTexts(void) {
    size_t const n = CASE_MEBIBYTE;
    size_t i;
    /* The spare 16 bytes hold the 12 characters of "@example.com" that are added for the e-mail
       check. No NUL is stored behind the text, because the calls pass its length. */
    char* input = (char*)allocate(n + 16);
    /* Sized for the longest result: "<" becomes the four characters of "&lt;". The second use of
       the block needs 3 * n, for "%20". */
    char* expected = (char*)allocate(4 * n);
    wchar_t* wideInput = (wchar_t*)allocate(n * sizeof(wchar_t));
    int answer = -1;

    memset(input, '<', n);
    for (i = 0; i < n; ++i) memcpy(expected + 4 * i, "&lt;", 4);
    expectNarrowTransform("escapeXMLCharacters of a mebibyte", ou_escapeXMLCharacters_u8, input, n, expected,
                          4 * n);

    memset(input, ' ', n);
    for (i = 0; i < n; ++i) memcpy(expected + 3 * i, "%20", 3);
    expectNarrowTransform("encodeURL of a mebibyte", ou_encodeURL_u8, input, n, expected, 3 * n);

    /* The call must succeed and answer no: an overlong address is an invalid one and not a failure
       of the function. */
    memset(input, 'a', n);
    memcpy(input + n, "@example.com", 12);
    if (expectStatus("isValidEmail of a mebibyte", ou_isValidEmail_u8(input, n + 12, &answer), OU_OK))
        expectInt("isValidEmail of a mebibyte", 0, answer);

    /* One space at each end, so the expected text is the input itself from its second unit on, two
       units shorter. No second block is needed, as the result is written to the buffer of
       expectTextOut and the input stays as it is. */
    for (i = 0; i < n; ++i) wideInput[i] = L'x';
    wideInput[0] = L' ';
    wideInput[n - 1] = L' ';
    expectWideTransform("trim of a mebibyte", ou_trim_w, wideInput, n, wideInput + 1, n - 2);

    release(input);
    release(expected);
    release(wideInput);
}

/* ---- Conventions: statuses, arguments, version ---- */

static NOT_INLINED void checkConventions(void) {
    char buffer[8];
    size_t length = 0;
    OuLibraryInfo info;
    /* The number compiled in from the header must be the one the loaded library reports. */
    expectUnsigned("ou_GetAbiVersion", OU_ABI_VERSION, ou_GetAbiVersion());
    /* Null is accepted as an empty text as long as its length is 0; with a length there would be
       something to read, and the call is refused. The same holds for buffers below: null goes with
       capacity 0, the size query, and not with 8. */
    expectStatus("a null text with a length", ou_toUppercase_u8(0, 3, buffer, 8, &length),
                 OU_INVALID_ARGUMENT);
    expectStatus("a null text without a length", ou_toUppercase_u8(0, 0, buffer, 8, &length), OU_OK);
    expectStatus("no out-length", ou_toUppercase_u8("a", 1, buffer, 8, 0), OU_INVALID_ARGUMENT);
    expectStatus("a null buffer with a capacity", ou_toUppercase_u8("a", 1, 0, 8, &length),
                 OU_INVALID_ARGUMENT);
    /* A length no text can have: the C++ run-time library throws inside the DLL. */
    expectStatus("an impossible length", ou_toUppercase_u8("a", (size_t)-2, buffer, 8, &length), OU_FAILED);
    /* OU_NUL_TERMINATED in place of a length makes the function look for the end itself, so "c"
       after the NUL is not taken. Comparing 3 bytes includes the NUL after "AB". */
    if (expectStatus("a NUL-terminated text",
                     ou_toUppercase_u8("ab\0c", OU_NUL_TERMINATED, buffer, 8, &length), OU_OK) &&
        (length != 2 || !sameBytes(buffer, "AB", 3)))
        fail("a NUL-terminated text", "not read up to its NUL");
    /* A null status may be asked for its code and message and may be released, so that callers
       need no test for success before they clean up. expectStatus depends on this. */
    expectInt("the code of no status", OU_OK, ou_Status_GetCode(0));
    if (ou_Status_GetMessage(0)[0]) fail("the message of no status", "not empty");
    ou_Status_Release(0);

    /* The caller states the size of the record it knows, and the library reports back how much it
       filled. The fill pattern makes fields that were not written recognisable. */
    memset(&info, 0x5A, sizeof info);
    info.size = sizeof info;
    if (expectStatus("ou_GetLibraryInfo", ou_GetLibraryInfo(&info), OU_OK)) {
        expectUnsigned("library information size", sizeof info, (unsigned long)info.size);
        expectUnsigned("library information version", OU_ABI_VERSION, info.abiVersion);
        expectUnsigned("library major version", 1, info.versionMajor);
    }
    /* A client of the first version's two fields: nothing beyond them is written. */
    memset(&info, 0x5A, sizeof info);
    /* With room for just size and abiVersion, versionMajor has to keep the four fill bytes,
       0x5A5A5A5A. This is what lets the record grow at its end without harm to programs compiled
       with a shorter one. */
    info.size = sizeof info.size + sizeof info.abiVersion;
    if (expectStatus("ou_GetLibraryInfo of an older client", ou_GetLibraryInfo(&info), OU_OK)) {
        expectUnsigned("older information size", sizeof info.size + sizeof info.abiVersion,
                       (unsigned long)info.size);
        expectUnsigned("older information untouched", 0x5A5A5A5Au, info.versionMajor);
    }
    /* Too small even for the size field itself, so there is nothing the library could fill in. */
    info.size = 2;
    expectStatus("ou_GetLibraryInfo of a short size", ou_GetLibraryInfo(&info), OU_INVALID_ARGUMENT);
    {
        wchar_t message[512];
        /* The wording depends on the system and its language, so only the form is checked: some
           text, and no line break at its end. The length is tested first, because with 0 the index
           length - 1 would lie before the buffer. */
        if (expectStatus("errorCodeAsString", ou_errorCodeAsString(2, message, 512, &length), OU_OK) &&
            (length == 0 || message[length - 1] == L'\n'))
            fail("errorCodeAsString", "an empty message or one ending in a line break");
    }
}

/* ---- Texts whose buffer is the text itself ---- */

/* A caller escaping in place, or into a buffer the text lies inside: the function reads the
 * text whole before it writes. The arguments are refused as for any other function. */
static NOT_INLINED void checkTextsInTheirOwnBuffer(void) {
    /* The escaped text is longer than the original: each of the two special characters becomes
       three, so 22 characters grow to 26. Writing the output while still reading the input in the
       same memory would overwrite characters not yet read. */
    static char const jid[] = "john doe's@example.com";
    static char const escaped[] = "john\\20doe\\27s@example.com";
    static char const url[] = "http://host/a b{c}";
    static char const encoded[] = "http://host/a%20b%7Bc%7D";
    char buffer[64];
    wchar_t wide[64];
    size_t length = 0;
    size_t i;

    memcpy(buffer, jid, sizeof jid);
    /* The lengths passed are sizeof minus 1, without the NUL, while the comparisons use the full
       sizeof and so check the NUL too. */
    if (expectStatus("escapeJid in place", ou_escapeJid_u8(buffer, sizeof jid - 1, buffer, 64, &length),
                     OU_OK) &&
        (length != sizeof escaped - 1 || !sameBytes(buffer, escaped, sizeof escaped)))
        fail("escapeJid in place", "a different text");
    /* The text starts at offset 20 and the result, 26 characters and a NUL, fills offsets 0 to 26.
       The two overlap in the text's first seven characters, although neither starts where the
       other does. */
    memcpy(buffer + 20, jid, sizeof jid);
    if (expectStatus("escapeJid into a buffer holding the text further on",
                     ou_escapeJid_u8(buffer + 20, sizeof jid - 1, buffer, 64, &length), OU_OK) &&
        (length != sizeof escaped - 1 || !sameBytes(buffer, escaped, sizeof escaped)))
        fail("escapeJid into a buffer holding the text further on", "a different text");
    /* The same for a function that replaces by percent codes: 18 characters become 24, with three
       of them growing by two each. */
    memcpy(buffer, url, sizeof url);
    if (expectStatus("encodeURL in place", ou_encodeURL_u8(buffer, sizeof url - 1, buffer, 64, &length),
                     OU_OK) &&
        (length != sizeof encoded - 1 || !sameBytes(buffer, encoded, sizeof encoded)))
        fail("encodeURL in place", "a different text");
    /* The loop runs to sizeof jid and so copies the NUL as well. The comparison below goes unit by
       unit against the narrow expected text, which saves a widened copy; it stops at the first
       difference. */
    for (i = 0; i < sizeof jid; ++i) wide[i] = (wchar_t)jid[i];
    if (expectStatus("wide escapeJid in place", ou_escapeJid_w(wide, sizeof jid - 1, wide, 64, &length),
                     OU_OK)) {
        int same = length == sizeof escaped - 1;
        for (i = 0; same && i < sizeof escaped; ++i) same = wide[i] == (wchar_t)escaped[i];
        if (!same) fail("wide escapeJid in place", "a different text");
    }

    expectStatus("escapeJid of a null text with a length", ou_escapeJid_u8(0, 3, buffer, 64, &length),
                 OU_INVALID_ARGUMENT);
    expectStatus("escapeJid of a null text without a length", ou_escapeJid_u8(0, 0, buffer, 64, &length),
                 OU_OK);
    expectStatus("escapeJid without an out-length", ou_escapeJid_u8(jid, 3, buffer, 64, 0),
                 OU_INVALID_ARGUMENT);
    /* A length no text can have, refused as the functions that copy the text refuse it. */
    expectStatus("escapeJid of an impossible length", ou_escapeJid_u8(jid, (size_t)-2, buffer, 64, &length),
                 OU_FAILED);
    expectStatus("encodeURL of an impossible length", ou_encodeURL_u8(url, (size_t)-2, buffer, 64, &length),
                 OU_FAILED);
    expectStatus("wide escapeJid of an impossible length",
                 ou_escapeJid_w(wide, (size_t)-2, wide, 64, &length), OU_FAILED);
    {
        int answer = 0;
        expectStatus("isValidEmail of an impossible length", ou_isValidEmail_u8(jid, (size_t)-2, &answer),
                     OU_FAILED);
    }
    expectStatus("encodeURL into a null buffer with a capacity", ou_encodeURL_u8(url, 3, 0, 64, &length),
                 OU_INVALID_ARGUMENT);
    /* The text ends at its NUL, so "x" is left out and the space becomes "\20": 8 characters turn
       into 10, and the comparison of 11 bytes takes in the terminator. */
    if (expectStatus("escapeJid of a NUL-terminated text",
                     ou_escapeJid_u8("a b@c.de\0x", OU_NUL_TERMINATED, buffer, 64, &length), OU_OK) &&
        (length != 10 || !sameBytes(buffer, "a\\20b@c.de", 11)))
        fail("escapeJid of a NUL-terminated text", "not read up to its NUL");
}

/* ---- File types, folders, configuration, languages ---- */

static NOT_INLINED void checkFileTypes(void) {
    size_t i;
    for (i = 0; i < sizeof kFileTypeCases / sizeof kFileTypeCases[0]; ++i) {
        FileTypeCase const* c = &kFileTypeCases[i];
        /* The start value is a valid type, so a function that leaves it unwritten is found by the
           rows that expect a different one. */
        OuFileType type = OU_FILE_TYPE_SLIDES;
        char const* name = 0;
        if (expectStatus("getFileType", ou_getFileType_u8(c->path.data, c->path.length, &type), OU_OK))
            expectUnsigned(c->path.data, (unsigned long)c->type, (unsigned long)type);
        /* The name comes back as a pointer and not in a caller's buffer: it is compared in place
           and not released. */
        if (expectStatus("getFileTypeName", ou_getFileTypeName_u8(c->path.data, c->path.length, &name),
                         OU_OK) &&
            !sameName(c->name, name))
            fail("getFileTypeName", c->path.data);
    }
}

typedef struct CanonizeCall {
    CanonizeCase const* row;
    /* An output inside the call record: invokeCanonize has the library write its answer here, next
       to the text it returns, and the caller reads it after the last call. */
    int canonized;
} CanonizeCall;

static OuStatus* invokeCanonize(void const* call, void* buffer, size_t capacity, size_t* length) {
    /* Casts the const away because the record is written to. The record behind the pointer must
       therefore be a variable that is not const, as in checkUrlsAvatarsAndFileSizes. */
    CanonizeCall* c = (CanonizeCall*)call;
    return ou_URLUtils_CanonizeUrl_w(c->row->url.data, c->row->url.length, &c->canonized, (wchar_t*)buffer,
                                     capacity, length);
}

typedef struct AvatarCall {
    AvatarCase const* row;
} AvatarCall;

static OuStatus* invokeAvatarIdentifier(void const* call, void* buffer, size_t capacity, size_t* length) {
    AvatarCase const* row = ((AvatarCall const*)call)->row;
    return ou_getDpiAppropriateAvatarIdentifier_u8(row->dpi, row->size, (char*)buffer, capacity, length);
}

static OuStatus* invokeAvatarName(void const* call, void* buffer, size_t capacity, size_t* length) {
    /* The context is a pointer to the size itself, an element of the caller's array. */
    return ou_getAvatarIdentifier_u8(*(unsigned int const*)call, (char*)buffer, capacity, length);
}

static NOT_INLINED void checkUrlsAvatarsAndFileSizes(void) {
    /* Goes with names by position: the size at an index has the identifier at the same index. */
    static unsigned int const sizes[] = {32, 64, 100, 128};
    static char const* const names[] = {"small32", "medium64", "medium100", "large128"};
    size_t i;
    unsigned int edge = 0;
    int size = 0;
    wchar_t buffer[8];
    size_t length = 99;
    for (i = 0; i < sizeof kCanonizeCases / sizeof kCanonizeCases[0]; ++i) {
        CanonizeCall call;
        call.row = &kCanonizeCases[i];
        call.canonized = -1;
        /* A URL that cannot be canonized still gives OU_OK, with an empty text and length 0, even
           for a null buffer of capacity 0. expectTextOut would expect OU_BUFFER_TOO_SMALL for that
           size query, so refused rows are checked by hand. */
        if (kCanonizeCases[i].canonized) {
            expectTextOut("URLUtils_CanonizeUrl", invokeCanonize, &call, kCanonizeCases[i].canonical.data,
                          kCanonizeCases[i].canonical.length, sizeof(wchar_t));
        } else if (expectStatus("URLUtils_CanonizeUrl refused", invokeCanonize(&call, 0, 0, &length),
                                OU_OK)) {
            expectUnsigned("the length of a refused URL", 0, (unsigned long)length);
            /* Marked beforehand, so the zero found afterwards was written by the call. */
            buffer[0] = L'#';
            expectStatus("URLUtils_CanonizeUrl refused", invokeCanonize(&call, buffer, 8, &length), OU_OK);
            if (buffer[0] != 0) fail("URLUtils_CanonizeUrl refused", "the buffer holds no empty text");
        }
        /* The answer of the last call made for the row: in canonized rows the one whose buffer
           fitted, since -1 was set only once before them. */
        expectInt("URLUtils_CanonizeUrl", kCanonizeCases[i].canonized, call.canonized);
    }
    for (i = 0; i < sizeof kAvatarCases / sizeof kAvatarCases[0]; ++i) {
        AvatarCall call;
        call.row = &kAvatarCases[i];
        if (expectStatus("getDpiAppropriateAvatarSize",
                         ou_getDpiAppropriateAvatarSize(kAvatarCases[i].dpi, kAvatarCases[i].size, &edge),
                         OU_OK))
            expectUnsigned("getDpiAppropriateAvatarSize", kAvatarCases[i].edge, edge);
        expectTextOut("getDpiAppropriateAvatarIdentifier", invokeAvatarIdentifier, &call,
                      kAvatarCases[i].identifier, textLength(kAvatarCases[i].identifier), 1);
    }
    /* 33 is not one of the sizes; the number is refused and not rounded to a neighbouring size. */
    expectStatus("an avatar size outside the enumeration", ou_getDpiAppropriateAvatarSize(96, 33, &edge),
                 OU_INVALID_ARGUMENT);
    for (i = 0; i < sizeof kRepresentationCases / sizeof kRepresentationCases[0]; ++i) {
        if (expectStatus(
                "getImageSizeFromRepresentation",
                ou_getImageSizeFromRepresentation_u8(kRepresentationCases[i].representation.data,
                                                     kRepresentationCases[i].representation.length, &edge),
                OU_OK))
            expectUnsigned("getImageSizeFromRepresentation", kRepresentationCases[i].edge, edge);
    }
    for (i = 0; i < 4; ++i)
        expectTextOut("getAvatarIdentifier", invokeAvatarName, &sizes[i], names[i], textLength(names[i]), 1);
    /* A missing file is a successful call with size -1. The comparison is passed to expectInt as 0
       or 1, the values its messages are made for. */
    if (expectStatus("fileSize", ou_fileSize_u8("C:\\no-such-orvani-file", OU_NUL_TERMINATED, &size), OU_OK))
        expectInt("fileSize of no file", 1, size == -1);
}

/* ---- Files and folders of the client's own, in a temporary folder it removes ---- */

/* Appends the text, NUL after it; returns the new length. */
static size_t append(char* target, size_t at, char const* text) {
    while (*text) target[at++] = *text++;
    /* Set even when the text is empty, so the target is a proper string after each call. The
       function knows nothing of the target's size; the caller must leave room for both parts and
       the NUL. */
    target[at] = 0;
    return at;
}

/* The folder followed by the suffix; returns the length. */
static size_t joined(char* target, char const* folder, char const* suffix) {
    /* The inner call copies the folder from index 0 and returns its length, where the outer one
       goes on. No separator is put between, so the suffix brings its own: "C:\t" and "\sub" give
       4, then 8 characters. */
    return append(target, append(target, 0, folder), suffix);
}

/* The digits come out lowest first, so they are collected and then copied backwards: 42 is stored
   as '2', '4' and written as "42". A value of 0 gives one digit. */
static size_t appendNumber(char* target, size_t at, size_t value) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (count) target[at++] = digits[--count];
    target[at] = 0;
    return at;
}

/* The UTF-16 form of a narrow path; the caller releases it. */
static wchar_t* widePath(char const* path, size_t* length) {
    /* A fixed size for all paths of this program. If the conversion fails, the failure is counted
       and the block is still returned, so that callers can release it on every path. */
    wchar_t* wide = (wchar_t*)allocate(1024 * sizeof(wchar_t));
    *length = 0;
    expectStatus("toUtf16 of a path", ou_toUtf16(path, OU_NUL_TERMINATED, wide, 1024, length), OU_OK);
    return wide;
}

/* A call that fails counts as a failure of its own and then reads as "does not exist", so the
   result is usable as a plain truth value. */
static int folderExists(char const* path) {
    int answer = 0;
    return expectStatus("directoryExists", ou_directoryExists_u8(path, OU_NUL_TERMINATED, &answer), OU_OK) &&
           answer;
}

static NOT_INLINED void checkFileOperations(void) {
    /* The order in which the folders are removed at the end: RemoveDirectoryW takes only empty
       folders, so the deepest goes first and the empty suffix, the client's own folder, last. A
       folder created by a new step has to be entered here before its parent. */
    static char const* const folders[] = {"\\sub\\deeper",   "\\sub",           "\\parent",
                                          "\\MyOrvaniFiles", "\\MyOrvaniChats", ""};
    /* The folder is asked for with a capacity of 500, which leaves 100 characters for the name
       added to it, and the paths have another 100 for the suffixes. */
    char dir[600], path[700], other[700];
    size_t length = 0, dirLength, wideLength = 0, otherLength = 0, i;
    int answer = -1, sourceSize = -1, copySize = -2;
    wchar_t name[64];
    wchar_t* wide;
    wchar_t* wideOther;
    OuWideStringList* list = 0;

    if (!expectStatus("the temporary folder", ou_getClientFolder_u8(OU_FOLDER_USER_TEMP, dir, 500, &length),
                      OU_OK))
        return;
    /* The process number keeps two clients running at the same time out of each other's folder.
       The name is added without a separator, so it relies on the temporary folder's path ending in
       one. */
    dirLength = appendNumber(dir, append(dir, length, "orvani-capi-client-"), GetCurrentProcessId());
    expectStatus("createDirectory", ou_createDirectory_u8(dir, dirLength), OU_OK);
    /* Neither "sub" nor "deeper" exists yet: one call has to create both levels. */
    joined(path, dir, "\\sub\\deeper");
    expectStatus("createDirectory", ou_createDirectory_u8(path, OU_NUL_TERMINATED), OU_OK);
    expectInt("createDirectory of a nested folder", 1, folderExists(path));
    /* Only the folder part of this path is created; file.txt is not, which is why the folder can
       be removed later without deleting anything from it. */
    joined(path, dir, "\\parent\\file.txt");
    expectStatus("createParentDirectory", ou_createParentDirectory_u8(path, OU_NUL_TERMINATED), OU_OK);
    joined(path, dir, "\\parent");
    expectInt("createParentDirectory", 1, folderExists(path));
    expectStatus("createMyOrvaniFilesDirectory", ou_createMyOrvaniFilesDirectory_u8(dir, dirLength), OU_OK);
    expectStatus("createMyOrvaniChatsDirectory", ou_createMyOrvaniChatsDirectory_u8(dir, dirLength), OU_OK);
    joined(path, dir, "\\MyOrvaniChats");
    expectInt("createMyOrvaniChatsDirectory", 1, folderExists(path));

    joined(path, dir, "\\a.ini");
    if (expectStatus(
            "copyFile",
            ou_copyFile_u8("C:\\windows\\win.ini", OU_NUL_TERMINATED, path, OU_NUL_TERMINATED, 1, &answer),
            OU_OK))
        expectInt("copyFile", 1, answer);
    /* The same call again, now with the target in place: it must leave the file alone and say so
       with the answer 0, while the status stays OU_OK. */
    if (expectStatus(
            "copyFile",
            ou_copyFile_u8("C:\\windows\\win.ini", OU_NUL_TERMINATED, path, OU_NUL_TERMINATED, 1, &answer),
            OU_OK))
        expectInt("copyFile over an existing file", 0, answer);
    expectStatus("fileSize", ou_fileSize_u8("C:\\windows\\win.ini", OU_NUL_TERMINATED, &sourceSize), OU_OK);
    expectStatus("fileSize", ou_fileSize_u8(path, OU_NUL_TERMINATED, &copySize), OU_OK);
    /* Equal sizes alone would not do, because two missing files both have size -1. The start
       values -1 and -2 also differ, so two calls that write nothing do not agree. */
    expectInt("fileSize of the copy", 1, sourceSize == copySize && sourceSize > 0);
    otherLength = joined(other, dir, "\\b.ini");
    /* For the two renaming functions 0 is the answer for success, the opposite of copyFile, where
       1 means that the file was copied. */
    if (expectStatus("renameFile", ou_renameFile_u8(path, OU_NUL_TERMINATED, other, otherLength, &answer),
                     OU_OK))
        expectInt("renameFile", 0, answer);
    wide = widePath(path, &wideLength);
    wideOther = widePath(other, &otherLength);
    /* Renames the file back, so from here on path names an existing file again, as the steps below
       need. */
    if (expectStatus("wrenameFile", ou_wrenameFile_w(wideOther, otherLength, wide, wideLength, &answer),
                     OU_OK))
        expectInt("wrenameFile", 0, answer);
    release(wide);
    release(wideOther);

    joined(other, dir, "\\*.ini");
    wide = widePath(other, &wideLength);
    if (expectStatus("findMatchingFile", ou_findMatchingFile_w(wide, wideLength, &answer, name, 64, &length),
                     OU_OK)) {
        expectInt("findMatchingFile", 1, answer);
        /* Just the file's name is returned, without its folder. Six units are compared for the
           five of the name, which includes the NUL. */
        if (length != 5 || !sameBytes(name, L"a.ini", 6 * sizeof(wchar_t)))
            fail("findMatchingFile", "not a.ini");
    }
    release(wide);
    joined(other, dir, "\\*.none");
    wide = widePath(other, &wideLength);
    /* When nothing matches there is no text to hand over: a null buffer is then no reason for
       OU_BUFFER_TOO_SMALL, and the answer 0 with length 0 is the whole result. */
    if (expectStatus("findMatchingFile of nothing",
                     ou_findMatchingFile_w(wide, wideLength, &answer, 0, 0, &length), OU_OK)) {
        expectInt("findMatchingFile of nothing", 0, answer);
        expectUnsigned("findMatchingFile of nothing", 0, (unsigned long)length);
    }
    release(wide);
    joined(other, dir, "\\*");
    wide = widePath(other, &wideLength);
    /* The first text is a search pattern ending in "*", the second an extension without its dot.
       Unlike findMatchingFile, the items are full paths, so the single one is compared with the
       path of the copied file. */
    if (expectStatus("getFilesFromDirectory", ou_getFilesFromDirectory_w(wide, wideLength, L"ini", 3, &list),
                     OU_OK)) {
        wchar_t const* file = 0;
        wchar_t* expected = widePath(path, &otherLength);
        expectUnsigned("getFilesFromDirectory count", 1, (unsigned long)ou_WideStringList_GetCount(list));
        if (expectStatus("getFilesFromDirectory item", ou_WideStringList_GetItem(list, 0, &file, &length),
                         OU_OK) &&
            (length != otherLength || !sameBytes(file, expected, length * sizeof(wchar_t))))
            fail("getFilesFromDirectory", "not the copied file");
        release(expected);
        ou_WideStringList_Release(list);
    }
    release(wide);
    wide = widePath(dir, &wideLength);
    if (expectStatus("getSubDirectories", ou_getSubDirectories_w(wide, wideLength, 1, &list), OU_OK)) {
        /* sub, sub\deeper, parent, MyOrvaniFiles and MyOrvaniChats: the nested folder counts too,
           so the search goes below the first level. Creating another folder above changes this
           number. */
        expectUnsigned("getSubDirectories count", 5, (unsigned long)ou_WideStringList_GetCount(list));
        ou_WideStringList_Release(list);
    }
    release(wide);
    /* Beyond being a check, this leaves the folder empty of files, without which the last removal
       below would fail. */
    expectStatus("removeFile", ou_removeFile_u8(path, OU_NUL_TERMINATED), OU_OK);
    if (expectStatus("fileExists", ou_fileExists_u8(path, OU_NUL_TERMINATED, &answer), OU_OK))
        expectInt("fileExists of a removed file", 0, answer);
    {
        wchar_t absolute[600];
        /* The folder in front depends on where the program runs, so only the end is compared: the
           last 6 units must be "\rel\x". The length is tested first to keep the offset from going
           below the start. */
        if (expectStatus("getAbsolutePath", ou_getAbsolutePath_w(L"rel\\x", 5, absolute, 600, &length),
                         OU_OK) &&
            (length < 6 || !sameBytes(absolute + length - 6, L"\\rel\\x", 6 * sizeof(wchar_t))))
            fail("getAbsolutePath", "not below the installation folder");
        if (expectStatus("getDummyHtml", ou_getDummyHtml_w(absolute, 600, &length), OU_OK) &&
            (length < 8 || !sameBytes(absolute, L"file:///", 8 * sizeof(wchar_t))))
            fail("getDummyHtml", "not a file URL");
    }
    /* Cleans up and checks at once: anything the functions above left behind keeps its folder from
       being removed and is reported with the path. */
    for (i = 0; i < sizeof folders / sizeof folders[0]; ++i) {
        joined(path, dir, folders[i]);
        wide = widePath(path, &wideLength);
        if (!RemoveDirectoryW(wide)) fail("RemoveDirectoryW", path);
        release(wide);
    }
}

/* ---- The process's executable ---- */

static OuStatus* invokeExecutableName(void const* call, void* buffer, size_t capacity, size_t* length) {
    (void)call;
    /* There is nothing to hand over, since the function describes the running process; the context
       is null and unused. */
    return ou_EnvironmentUtils_getNameOfExecutable_w((wchar_t*)buffer, capacity, length);
}

static NOT_INLINED void checkExecutable(void) {
    /* The program has to run under exactly this file name, or the checks here fail. */
    static wchar_t const name[] = L"capi_msvc_client.exe";
    wchar_t path[600], location[600];
    size_t pathLength = 0, locationLength = 0;
    int kind = -1;
    expectTextOut("getNameOfExecutable", invokeExecutableName, 0, name, sizeof name / sizeof(wchar_t) - 1,
                  sizeof(wchar_t));
    if (expectStatus("getPathToExecutable", ou_EnvironmentUtils_getPathToExecutable_w(path, 600, &pathLength),
                     OU_OK) &&
        expectStatus("getLocationOfExecutable",
                     ou_EnvironmentUtils_getLocationOfExecutable_w(location, 600, &locationLength), OU_OK) &&
        (pathLength != locationLength + sizeof name / sizeof(wchar_t) ||
         !sameBytes(path, location, locationLength) || path[locationLength] != L'\\' ||
         !sameBytes(path + locationLength + 1, name, sizeof name)))
        fail("getPathToExecutable", "not the location, a backslash and the name");
    if (expectStatus("getEnvironmentType", ou_EnvironmentUtils_getEnvironmentType(&kind), OU_OK))
        expectInt("getEnvironmentType", 1, kind >= OU_ENVIRONMENT_DEFAULT && kind <= OU_ENVIRONMENT_SECOND);
}

/* ---- The registry, in a key of the client's own ---- */

#define CLIENT_KEY_READ 0x20019ul
#define CLIENT_KEY_WRITE 0x20006ul

static OuStatus* invokeRegistryRoot(void const* call, void* buffer, size_t capacity, size_t* length) {
    (void)call;
    return ou_RegistryUtils_getOrvaniRegistryRoot_w((wchar_t*)buffer, capacity, length);
}

/* The parts that change between the reads; the root key and the access rights are fixed in
   invokeRegistryRead. The caller sets the fields anew before it reads another value. */
typedef struct RegistryRead {
    wchar_t const* key;
    size_t keyLength;
    wchar_t const* name;
} RegistryRead;

static OuStatus* invokeRegistryRead(void const* call, void* buffer, size_t capacity, size_t* length) {
    RegistryRead const* c = (RegistryRead const*)call;
    return ou_RegistryUtils_readRegistryKeyStringValue_w(OU_HKEY_CURRENT_USER, c->key, c->keyLength, c->name,
                                                         OU_NUL_TERMINATED, CLIENT_KEY_READ, (wchar_t*)buffer,
                                                         capacity, length);
}

static int containsUnits(wchar_t const* text, size_t length, wchar_t const* part, size_t partLength) {
    size_t i;
    /* Written as a sum, so that a part longer than the text ends the loop at once; length -
       partLength would wrap round to a huge number. The text need not be NUL-terminated. */
    for (i = 0; i + partLength <= length; ++i)
        if (sameBytes(text + i, part, partLength * sizeof(wchar_t))) return 1;
    return 0;
}

static NOT_INLINED void checkRegistry(void) {
    static wchar_t const root[] = L"Software\\Zenlo Systems, Inc.\\Vuvezoz Eviveviruvirod\\Orvani";
    char narrowKey[64], narrowChild[80];
    size_t keyLength = 0, childLength = 0, dumpLength = 0;
    wchar_t* key;
    wchar_t* child;
    wchar_t* dump = (wchar_t*)allocate(1024 * sizeof(wchar_t));
    int result = -1;
    RegistryRead read;
    /* The process number makes the key's name this run's own, so the deletion at the end takes
       away nothing that was there before. */
    appendNumber(narrowKey, append(narrowKey, 0, "Software\\OrvaniCapiClient-"), GetCurrentProcessId());
    joined(narrowChild, narrowKey, "\\child");
    key = widePath(narrowKey, &keyLength);
    child = widePath(narrowChild, &childLength);

    expectTextOut("RegistryUtils_getOrvaniRegistryRoot", invokeRegistryRoot, 0, root,
                  sizeof root / sizeof(wchar_t) - 1, sizeof(wchar_t));
    /* No key is created beforehand: the first value goes into the child key, and the call has to
       create that and the key above it. */
    expectStatus("setRegistryKeyStringValue",
                 ou_RegistryUtils_setRegistryKeyStringValue_w(OU_HKEY_CURRENT_USER, child, childLength,
                                                              L"plain", 5, L"Name", 4, CLIENT_KEY_WRITE),
                 OU_OK);
    /* This value's name marks it as a password, and the listing of the key further down must not
       show its contents. */
    expectStatus("setRegistryKeyStringValue",
                 ou_RegistryUtils_setRegistryKeyStringValue_w(OU_HKEY_CURRENT_USER, child, childLength,
                                                              L"hush", 4, L"connectionpassword",
                                                              OU_NUL_TERMINATED, CLIENT_KEY_WRITE),
                 OU_OK);
    expectStatus("setRegistryKeyDwordContexts",
                 ou_RegistryUtils_setRegistryKeyDwordContexts_w(OU_HKEY_CURRENT_USER, key, keyLength, 42,
                                                                CLIENT_KEY_WRITE),
                 OU_OK);
    read.key = child;
    read.keyLength = childLength;
    read.name = L"Name";
    expectTextOut("readRegistryKeyStringValue", invokeRegistryRead, &read, L"plain", 5, sizeof(wchar_t));
    /* The number was stored without giving a value name; it is found under "Contexts" in the key
       itself, not in the child, and reads back as decimal text. */
    read.key = key;
    read.keyLength = keyLength;
    read.name = L"Contexts";
    expectTextOut("readRegistryKeyStringValue of a number", invokeRegistryRead, &read, L"42", 2,
                  sizeof(wchar_t));
    if (expectStatus("queryKeyforSubKeysAndValues",
                     ou_RegistryUtils_queryKeyforSubKeysAndValues_w(key, keyLength, dump, 1024, &dumpLength),
                     OU_OK)) {
        /* The value lies in the child, while the listing is asked for the parent, so finding it
           shows that subkeys are included. The part searched for has 12 units, the quotation marks
           counted. */
        if (!containsUnits(dump, dumpLength, L"Name=\"plain\"", 12))
            fail("queryKeyforSubKeysAndValues", "no value");
        if (containsUnits(dump, dumpLength, L"hush", 4))
            fail("queryKeyforSubKeysAndValues", "shows the password");
    }
    /* Takes the child along with the key. It is also the clean-up, so steps that need the key have
       to come before it. */
    if (expectStatus("RegDelnode",
                     ou_RegistryUtils_RegDelnode_w(OU_HKEY_CURRENT_USER, key, keyLength, &result), OU_OK))
        expectInt("RegDelnode", 1, result);
    /* A value that cannot be found reads as an empty text under the usual buffer rule and not as a
       failure. The record still names the key just deleted. */
    expectTextOut("readRegistryKeyStringValue of a deleted key", invokeRegistryRead, &read, L"", 0,
                  sizeof(wchar_t));
    release(key);
    release(child);
    release(dump);
}

/* ---- The time base ---- */

static void expectLongLong(char const* what, long long expected, long long actual) {
    /* The numbers are not printed, because printNumber takes a size_t, which has 32 bits in this
       build and would cut off a long long. */
    if (expected != actual) fail(what, "a different number");
}

static NOT_INLINED void checkTimeBase(void) {
    size_t i;
    long long value = 1, now = 0, local = 0;
    OuSystemTime time, back;
    wchar_t iso[32];
    size_t length = 0;
    for (i = 0; i < sizeof kTimeCases / sizeof kTimeCases[0]; ++i) {
        TimeCase const* c = &kTimeCases[i];
        /* The name selects one of three functions with the same parameters; whatever is neither of
           the first two is taken as getMidnightOnSameDay. */
        OuStatus* status = sameName(c->function, "Time_tToMicroseconds")
                               ? ou_TimeUtils_Time_tToMicroseconds(c->input, &value)
                           : sameName(c->function, "MicrosecondsToTime_t")
                               ? ou_TimeUtils_MicrosecondsToTime_t(c->input, &value)
                               : ou_TimeUtils_getMidnightOnSameDay(c->input, &value);
        if (expectStatus(c->function, status, OU_OK)) expectLongLong(c->function, c->expected, value);
    }
    if (expectStatus("SystemTimeToMicroseconds", ou_TimeUtils_SystemTimeToMicroseconds(&kSystemTime, &value),
                     OU_OK))
        expectLongLong("SystemTimeToMicroseconds", kSystemTimeMicroseconds, value);
    if (expectStatus("SystemTimeToTime_t", ou_TimeUtils_SystemTimeToTime_t(&kSystemTime, &value), OU_OK))
        expectLongLong("SystemTimeToTime_t", kSystemTimeSeconds, value);
    if (expectStatus("MicrosecondsToSystemTime",
                     ou_TimeUtils_MicrosecondsToSystemTime(kSystemTimeMicroseconds, &time), OU_OK) &&
        !sameBytes(&time, &kSystemTime, sizeof time))
        fail("MicrosecondsToSystemTime", "a different record");
    /* A count of whole seconds carries no milliseconds, so they must come back as 0, and the
       record is checked by single fields rather than compared whole with the table's. */
    if (expectStatus("Time_tToSystemTime", ou_TimeUtils_Time_tToSystemTime(kSystemTimeSeconds, &time),
                     OU_OK) &&
        (time.milliseconds != 0 || time.second != 20 || time.day != 14))
        fail("Time_tToSystemTime", "a different record");
    /* A date the system refuses is still OU_OK for the C interface. The two functions then give
       different numbers: the one for microseconds 0, the one for seconds the value the table
       states. A null record, in contrast, is an invalid argument. */
    if (expectStatus("SystemTimeToMicroseconds refused",
                     ou_TimeUtils_SystemTimeToMicroseconds(&kRefusedSystemTime, &value), OU_OK))
        expectLongLong("SystemTimeToMicroseconds refused", 0, value);
    if (expectStatus("SystemTimeToTime_t refused",
                     ou_TimeUtils_SystemTimeToTime_t(&kRefusedSystemTime, &value), OU_OK))
        expectLongLong("SystemTimeToTime_t refused", kRefusedSystemTimeSeconds, value);
    expectStatus("SystemTimeToMicroseconds of no record", ou_TimeUtils_SystemTimeToMicroseconds(0, &value),
                 OU_INVALID_ARGUMENT);

    /* The current time cannot be predicted, but it has to lie after the fixed time in the table.
       The local time is only asked for its status. */
    if (expectStatus("UTCNowInMicroseconds", ou_TimeUtils_UTCNowInMicroseconds(&now), OU_OK))
        expectInt("UTCNowInMicroseconds after the table's time", 1, now > kSystemTimeMicroseconds);
    expectStatus("LocalNowInMicroseconds", ou_TimeUtils_LocalNowInMicroseconds(&local), OU_OK);
    /* What the local time is depends on the machine's time zone, so the check goes there and back
       and compares with the start. The second call runs only after the first has filled in local. */
    if (expectStatus("UtcToLocal", ou_TimeUtils_UtcToLocal(kSystemTimeMicroseconds, &local), OU_OK) &&
        expectStatus("LocalToUtc", ou_TimeUtils_LocalToUtc(local, &value), OU_OK))
        expectLongLong("LocalToUtc of UtcToLocal", kSystemTimeMicroseconds, value);
    if (expectStatus("UtcToLocalSystemTime", ou_TimeUtils_UtcToLocalSystemTime(&kSystemTime, &time), OU_OK) &&
        expectStatus("LocalToUtcSystemTime", ou_TimeUtils_LocalToUtcSystemTime(&time, &back), OU_OK) &&
        !sameBytes(&back, &kSystemTime, sizeof back))
        fail("LocalToUtcSystemTime of UtcToLocalSystemTime", "a different record");
    if (expectStatus("UTCNowInIso8601", ou_TimeUtils_UTCNowInIso8601_w(iso, 32, &length), OU_OK) &&
        (length != 20 || iso[19] != L'Z'))
        fail("UTCNowInIso8601", "not YYYY-MM-DDThh:mm:ssZ");
}

/* Selects the width in the record, so one adapter serves both and the caller changes a single
   field between its two runs. */
typedef struct FolderCall {
    int wide;
    OuClientFolder folder;
} FolderCall;

static OuStatus* invokeFolder(void const* call, void* buffer, size_t capacity, size_t* length) {
    FolderCall const* c = (FolderCall const*)call;
    return c->wide ? ou_getClientFolder_w(c->folder, (wchar_t*)buffer, capacity, length)
                   : ou_getClientFolder_u8(c->folder, (char*)buffer, capacity, length);
}

/* Either user is set and the chats folder is asked for, or user is null and row names one of the
   two functions for shared folders. The row may be null in the first case. */
typedef struct LocationCall {
    SharedFolderCase const* row;
    CaseText const* user; /* for the chats folder */
} LocationCall;

static OuStatus* invokeLocation(void const* call, void* buffer, size_t capacity, size_t* length) {
    LocationCall const* c = (LocationCall const*)call;
    /* This test has to come first, because row is not valid when a user is given. */
    if (c->user)
        return ou_getAutosaveChatsDirectoryForSignedInUser_u8(
            "E:\\x", 4, "", 0, c->user->data, c->user->length, (char*)buffer, capacity, length);
    if (sameName(c->row->function, "getMyOrvaniFilesLocation"))
        return ou_getMyOrvaniFilesLocation_u8(c->row->location.data, c->row->location.length,
                                              c->row->fallback.data, c->row->fallback.length, (char*)buffer,
                                              capacity, length);
    return ou_getMyOrvaniFilesDirectory_u8(c->row->location.data, c->row->location.length,
                                           c->row->fallback.data, c->row->fallback.length, (char*)buffer,
                                           capacity, length);
}

/* Every folder in both widths: the same folder, or the same failure. */
static void expectFolderInBothWidths(OuClientFolder folder) {
    char narrow[600];
    wchar_t wide[600];
    wchar_t converted[600];
    size_t narrowLength = 0, wideLength = 0, convertedLength = 0;
    OuStatus* narrowStatus = ou_getClientFolder_u8(folder, narrow, 600, &narrowLength);
    OuStatus* wideStatus = ou_getClientFolder_w(folder, wide, 600, &wideLength);
    /* The code is kept because the narrow status is released before the end. A folder may fail
       here, as long as the wide form fails with the same code, which is why the narrow status is
       not passed to expectStatus. */
    OuStatusCode const code = ou_Status_GetCode(narrowStatus);
    expectStatus("a folder in UTF-16", wideStatus, code);
    ou_Status_Release(narrowStatus);
    if (code != OU_OK) return;
    /* The narrow text goes through the library's conversion, whose results checkConversions has
       already tested, and is compared unit by unit with the wide one. */
    if (expectStatus("toUtf16 of a folder",
                     ou_toUtf16(narrow, narrowLength, converted, 600, &convertedLength), OU_OK) &&
        (convertedLength != wideLength || !sameBytes(converted, wide, wideLength * sizeof(wchar_t))))
        fail("a folder", "differs between its widths");
}

static NOT_INLINED void checkFolders(void) {
    /* The expected folder after both names have been set: the company "Firm" and the identifier
       "Tester" appear in place of the defaults. */
    static char const movedConfig[] = CASE_ROAMING "\\Firm\\Vuvezoz Eviveviruvirod\\Tester\\DMQ\\Config\\";
    static wchar_t const installation[] = L"C:\\Program Files\\Client";
    size_t i;
    char text[64];
    size_t length = 0;
    /* These rows state folders built from the default names, so they have to run before the
       setters further down. */
    for (i = 0; i < sizeof kFolderCases / sizeof kFolderCases[0]; ++i) {
        FolderCase const* c = &kFolderCases[i];
        FolderCall call;
        wchar_t* expected = widened(c->expected.data, c->expected.length);
        call.folder = c->folder;
        call.wide = 0;
        expectTextOut("getClientFolder_u8", invokeFolder, &call, c->expected.data, c->expected.length, 1);
        call.wide = 1;
        expectTextOut("getClientFolder_w", invokeFolder, &call, expected, c->expected.length,
                      sizeof(wchar_t));
        release(expected);
    }
    /* Goes through the whole enumeration, including folders that depend on the machine and so have
       no row in the table. The count itself is one past the last folder and must be refused. */
    for (i = 0; i < (size_t)OU_FOLDER_COUNT; ++i) expectFolderInBothWidths((OuClientFolder)i);
    expectStatus("a folder outside the enumeration",
                 ou_getClientFolder_u8(OU_FOLDER_COUNT, text, 64, &length), OU_INVALID_ARGUMENT);
    for (i = 0; i < sizeof kSharedFolderCases / sizeof kSharedFolderCases[0]; ++i) {
        LocationCall call;
        call.row = &kSharedFolderCases[i];
        call.user = 0;
        expectTextOut(call.row->function, invokeLocation, &call, call.row->expected.data,
                      call.row->expected.length, 1);
    }
    for (i = 0; i < sizeof kChatsFolderCases / sizeof kChatsFolderCases[0]; ++i) {
        LocationCall call;
        call.row = 0;
        call.user = &kChatsFolderCases[i].user;
        expectTextOut("getAutosaveChatsDirectoryForSignedInUser", invokeLocation, &call,
                      kChatsFolderCases[i].expected.data, kChatsFolderCases[i].expected.length, 1);
    }
    /* The settable values move the bases; an empty value changes nothing. */
    if (expectStatus("getAppIdentifier", ou_getAppIdentifier_u8(text, 64, &length), OU_OK) &&
        (length != 6 || !sameBytes(text, "Orvani", 6)))
        fail("getAppIdentifier", "not the default");
    expectStatus("setAppIdentifier", ou_setAppIdentifier_u8("Tester", OU_NUL_TERMINATED), OU_OK);
    /* The empty value must not clear the identifier: the configuration folder checked below still
       contains "Tester". */
    expectStatus("setAppIdentifier", ou_setAppIdentifier_u8(0, 0), OU_OK);
    expectStatus("setCompanyName", ou_setCompanyName_u8("Firm", 4), OU_OK);
    if (expectStatus("getCompanyName", ou_getCompanyName_u8(text, 64, &length), OU_OK) &&
        (length != 4 || !sameBytes(text, "Firm", 4)))
        fail("getCompanyName", "not the one set");
    {
        FolderCall call;
        call.folder = OU_FOLDER_CONFIG;
        call.wide = 0;
        expectTextOut("the moved configuration folder", invokeFolder, &call, movedConfig,
                      sizeof movedConfig - 1, 1);
        /* Set only now, because the folder rows and the comparison of the widths above ran with
           the folder the library finds by itself. The setting stays for the rest of the process. */
        expectStatus("setInstallationDirectory",
                     ou_setInstallationDirectory_w(installation, sizeof installation / sizeof(wchar_t) - 1),
                     OU_OK);
        call.folder = OU_FOLDER_INSTALLATION;
        call.wide = 1;
        expectTextOut("the installation folder set", invokeFolder, &call, installation,
                      sizeof installation / sizeof(wchar_t) - 1, sizeof(wchar_t));
    }
}

typedef struct ConfigTextCall {
    int wide;
    OuConfigText text;
} ConfigTextCall;

static OuStatus* invokeConfigText(void const* call, void* buffer, size_t capacity, size_t* length) {
    ConfigTextCall const* c = (ConfigTextCall const*)call;
    return c->wide ? ou_ConfigUtils_getText_w(c->text, (wchar_t*)buffer, capacity, length)
                   : ou_ConfigUtils_getText_u8(c->text, (char*)buffer, capacity, length);
}

/* The context is a pointer to the mode, an int and not the enumeration, so that numbers outside it
   can be passed too. */
static OuStatus* invokeProductModeText(void const* call, void* buffer, size_t capacity, size_t* length) {
    return ou_ConfigUtils_productModeText_w(*(int const*)call, (wchar_t*)buffer, capacity, length);
}

static NOT_INLINED void checkConfiguration(void) {
    /* 77 stands for a number without an enumerator; it must be shown like the default and not be
       refused. */
    static int const modes[] = {OU_PRODUCT_MODE_PHONE, OU_PRODUCT_MODE_DEFAULT, OU_PRODUCT_MODE_UNKNOWN, 77};
    size_t i;
    int value = -1;
    OuStringList* pieces = 0;
    for (i = 0; i < sizeof kConfigTextCases / sizeof kConfigTextCases[0]; ++i) {
        ConfigTextCall call;
        size_t const length = textLength(kConfigTextCases[i].expected);
        wchar_t* expected = widened(kConfigTextCases[i].expected, length);
        call.text = kConfigTextCases[i].text;
        call.wide = 0;
        /* The expected text doubles as the name of the check, so a failure line shows which of the
           configuration texts it was. */
        expectTextOut(kConfigTextCases[i].expected, invokeConfigText, &call, kConfigTextCases[i].expected,
                      length, 1);
        call.wide = 1;
        expectTextOut(kConfigTextCases[i].expected, invokeConfigText, &call, expected, length,
                      sizeof(wchar_t));
        release(expected);
    }
    for (i = 0; i < sizeof kConverterCases / sizeof kConverterCases[0]; ++i) {
        ConverterCase const* c = &kConverterCases[i];
        /* An unwritten value is found by this, since -1 turned to unsigned long is far from the
           numbers of an enumeration. */
        value = -1;
        if (expectStatus("ConfigUtils_convert",
                         ou_ConfigUtils_convert_w(c->converter, c->text.data, c->text.length, &value), OU_OK))
            expectUnsigned("ConfigUtils_convert", (unsigned long)c->expected, (unsigned long)value);
    }
    expectStatus("a converter outside the enumeration",
                 ou_ConfigUtils_convert_w(OU_CONFIG_CONVERTER_COUNT, L"x", 1, &value), OU_INVALID_ARGUMENT);
    for (i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        static wchar_t const phone[] = L"Phone_Mode";
        static wchar_t const other[] = L"Default";
        /* Only the phone mode has a text of its own; the other three give "Default". The lengths
           10 and 7 in the call belong to the two literals. */
        int const isPhone = modes[i] == OU_PRODUCT_MODE_PHONE;
        expectTextOut("productModeText", invokeProductModeText, &modes[i], isPhone ? phone : other,
                      isPhone ? 10 : 7, sizeof(wchar_t));
    }
    if (expectStatus("convertPrefixString",
                     ou_ConfigUtils_convertPrefixString_w(kPrefixString.data, kPrefixString.length, &pieces),
                     OU_OK)) {
        size_t const count = sizeof kPrefixPieces / sizeof kPrefixPieces[0];
        expectUnsigned("convertPrefixString count", (unsigned long)count,
                       (unsigned long)ou_StringList_GetCount(pieces));
        /* Bounded by both counts, as with the split lists, so that a wrong number of pieces is
           reported without reading past either end. */
        for (i = 0; i < count && i < ou_StringList_GetCount(pieces); ++i) {
            char const* piece = 0;
            size_t length = 0;
            if (expectStatus("convertPrefixString item", ou_StringList_GetItem(pieces, i, &piece, &length),
                             OU_OK) &&
                (length != kPrefixPieces[i].length || !sameBytes(piece, kPrefixPieces[i].data, length)))
                fail("convertPrefixString", "a different piece");
        }
        ou_StringList_Release(pieces);
    }
    /* The setting belongs to the whole process: the first question is right only as long as
       nothing has set it, and after this check it stays 1. */
    if (expectStatus("getIsOneWindow", ou_ConfigUtils_getIsOneWindow(&value), OU_OK))
        expectInt("getIsOneWindow before it is set", 0, value);
    expectStatus("setIsOneWindow", ou_ConfigUtils_setIsOneWindow(1), OU_OK);
    if (expectStatus("getIsOneWindow", ou_ConfigUtils_getIsOneWindow(&value), OU_OK))
        expectInt("getIsOneWindow once set", 1, value);
}

typedef struct LanguageCall {
    /* The exported functions that turn a language number into a text share this signature, so
       checkLanguages only exchanges the pointer and keeps the rest of the record. */
    OuStatus*(OU_CALL* function)(unsigned short, wchar_t*, size_t, size_t*);
    unsigned short langId;
} LanguageCall;

static OuStatus* invokeLanguage(void const* call, void* buffer, size_t capacity, size_t* length) {
    LanguageCall const* c = (LanguageCall const*)call;
    return c->function(c->langId, (wchar_t*)buffer, capacity, length);
}

static OuStatus* invokeLanguageFileName(void const* call, void* buffer, size_t capacity, size_t* length) {
    /* This function also takes a base name, which the record above has no place for; it is the
       same in all rows, so the language number is enough as context. */
    return ou_getLanguageFileName_w(*(unsigned short const*)call, L"Strings", 7, (wchar_t*)buffer, capacity,
                                    length);
}

/* The table's texts are narrow while the functions give wide ones, so the expected text is widened
   for the call and released after it. */
static void expectLanguageText(char const* what, LanguageCall* call, char const* expected) {
    size_t const length = textLength(expected);
    wchar_t* wide = widened(expected, length);
    expectTextOut(what, invokeLanguage, call, wide, length, sizeof(wchar_t));
    release(wide);
}

static NOT_INLINED void checkLanguages(void) {
    static wchar_t const deutsch[] = L"Deutsch";
    /* Two arrays that belong together by index, as ou_SpellCheck_getFallbackLanguage takes the
       installed dictionaries' names and lengths separately. They are filled from the table before
       the fallback rows run. */
    wchar_t const* names[sizeof kDictionaryNames / sizeof kDictionaryNames[0]];
    size_t lengths[sizeof kDictionaryNames / sizeof kDictionaryNames[0]];
    size_t i;
    unsigned short langId = 1;
    int answer = -1;
    wchar_t buffer[32];
    size_t length = 0;
    OuWideStringList* installed = 0;
    for (i = 0; i < sizeof kLanguageCases / sizeof kLanguageCases[0]; ++i) {
        LanguageCase const* c = &kLanguageCases[i];
        LanguageCall call;
        call.langId = c->langId;
        call.function = ou_langIdToLocale_w;
        expectLanguageText("langIdToLocale", &call, c->locale);
        call.function = ou_getCloudFormatLocale_w;
        expectLanguageText("getCloudFormatLocale", &call, c->cloudLocale);
        call.function = ou_SpellCheck_langIdToLocale_w;
        expectLanguageText("SpellCheck_langIdToLocale", &call, c->windowsLocale);
        call.function = ou_SpellCheck_langIdToSubLocaleSymbol_w;
        expectLanguageText("SpellCheck_langIdToSubLocaleSymbol", &call, c->region);
        {
            size_t const nameLength = textLength(c->fileName);
            wchar_t* expected = widened(c->fileName, nameLength);
            expectTextOut("getLanguageFileName", invokeLanguageFileName, &c->langId, expected, nameLength,
                          sizeof(wchar_t));
            release(expected);
        }
        if (expectStatus("SpellCheck_isRtlLanguage", ou_SpellCheck_isRtlLanguage(c->langId, &answer), OU_OK))
            expectInt("SpellCheck_isRtlLanguage", c->rightToLeft, answer);
    }
    {
        LanguageCall call;
        /* A single language is enough here, as the text is the language's name in that language
           itself. */
        call.langId = 0x0407;
        call.function = ou_SpellCheck_langIdToNativeLanguageName_w;
        expectTextOut("SpellCheck_langIdToNativeLanguageName", invokeLanguage, &call, deutsch, 7,
                      sizeof(wchar_t));
    }
    /* Without a base name only the language's suffix remains: three units, compared with their NUL
       as four. */
    if (expectStatus("getLanguageFileName without a base",
                     ou_getLanguageFileName_w(0x0407, 0, 0, buffer, 32, &length), OU_OK) &&
        (length != 3 || !sameBytes(buffer, L"_DE", 4 * sizeof(wchar_t))))
        fail("getLanguageFileName without a base", "not \"_DE\"");
    /* The base would end at the NUL for the C++ side, so it is refused like the text with a NUL in
       checkDigests. */
    expectStatus("getLanguageFileName with a NUL",
                 ou_getLanguageFileName_w(0x0407, L"a\0b", 3, buffer, 32, &length), OU_INVALID_ARGUMENT);
    for (i = 0; i < sizeof kLocaleNameCases / sizeof kLocaleNameCases[0]; ++i) {
        if (expectStatus("SpellCheck_localeToLangId",
                         ou_SpellCheck_localeToLangId_w(kLocaleNameCases[i].name.data,
                                                        kLocaleNameCases[i].name.length, &langId),
                         OU_OK))
            expectUnsigned("SpellCheck_localeToLangId", kLocaleNameCases[i].langId, langId);
    }
    /* An empty name is no error; it gives the fixed number 9. */
    if (expectStatus("SpellCheck_localeToLangId of no name", ou_SpellCheck_localeToLangId_w(0, 0, &langId),
                     OU_OK))
        expectUnsigned("SpellCheck_localeToLangId of no name", 9, langId);
    for (i = 0; i < sizeof kDictionaryNames / sizeof kDictionaryNames[0]; ++i) {
        names[i] = kDictionaryNames[i].data;
        lengths[i] = kDictionaryNames[i].length;
    }
    for (i = 0; i < sizeof kFallbackCases / sizeof kFallbackCases[0]; ++i) {
        if (expectStatus("SpellCheck_getFallbackLanguage",
                         ou_SpellCheck_getFallbackLanguage(kFallbackCases[i].langId, names, lengths,
                                                           sizeof names / sizeof names[0], &langId),
                         OU_OK))
            expectUnsigned("SpellCheck_getFallbackLanguage", kFallbackCases[i].fallback, langId);
    }
    /* Null arrays with a count of 2 are refused, as is a null text with a length. */
    expectStatus("SpellCheck_getFallbackLanguage without names",
                 ou_SpellCheck_getFallbackLanguage(0x0407, 0, 0, 2, &langId), OU_INVALID_ARGUMENT);
    /* Which languages are installed differs from machine to machine, so only the status is checked
       and the list released; the default language below is treated the same way. */
    if (expectStatus("SpellCheck_getSpellCheckLanguages", ou_SpellCheck_getSpellCheckLanguages(&installed),
                     OU_OK))
        ou_WideStringList_Release(installed);
    expectStatus("SpellCheck_getDefaultUserLanguage", ou_SpellCheck_getDefaultUserLanguage(&langId), OU_OK);
}

/* ---- The dispatcher: callbacks on the UI thread ---- */

typedef struct Request {
    /* One record for each request, written by the callbacks and read by the thread that checks.
       The fields are volatile because a loop waits for them to change: without that the compiler
       could read runs once and keep the old value. */
    volatile long runs;
    volatile long discards;
    volatile DWORD ranOn;
    volatile int onUiThread;
} Request;

static void OU_CALL runRequest(void* context) {
    Request* request = (Request*)context;
    int affinity = 0;
    /* The status is released without a look at its code: if the call failed, affinity is still 0
       and the check of the thread reports it. */
    ou_Status_Release(ou_Dispatcher_CheckThreadAffinity(&affinity));
    request->onUiThread = affinity;
    request->ranOn = GetCurrentThreadId();
    /* Counted last, so that a thread that sees the run counted also finds the fields above filled
       in. */
    ++request->runs;
}

/* The counterpart of runRequest: a request that is accepted ends in one of the two, so runs and
   discards together tell what became of it. */
static void OU_CALL discardRequest(void* context) { ++((Request*)context)->discards; }

/* Static and not in a function's frame, because the dispatcher may still hold their addresses when
   the function that posted them, or the waiting loop after its time limit, has ended. */
static Request queued, urgent, blocking, handedOver, forgotten;

/* ---- Commands and threads ---- */

static void OU_CALL countOnThread(void* context) {
    /* For functions that have nothing to do with the UI thread: it asks no dispatcher, and so can
       be used before one is initialised. */
    Request* request = (Request*)context;
    request->ranOn = GetCurrentThreadId();
    ++request->runs;
}

static NOT_INLINED void checkCommandsAndThreads(void) {
    Request command = {0, 0, 0, 0};
    Request onThread = {0, 0, 0, 0};
    OuThread* thread = 0;
    int result = -1;
    /* The command runs within the call, on the same thread, so its record may be a local one and
       is checked straight afterwards without waiting. */
    expectStatus("Executor_execute",
                 ou_Executor_execute(countOnThread, &command, "a C command", OU_NUL_TERMINATED), OU_OK);
    expectUnsigned("Executor_execute runs the command", 1, (unsigned long)command.runs);
    expectInt("Executor_execute on the calling thread", 1, command.ranOn == GetCurrentThreadId());
    expectStatus("Executor_execute of no function", ou_Executor_execute(0, &command, 0, 0),
                 OU_INVALID_ARGUMENT);
    if (expectStatus("ThreadHelper_executeOnNewThread",
                     ou_ThreadHelper_executeOnNewThread(countOnThread, &onThread, &thread), OU_OK)) {
        /* Joining waits for the function to end, so the record is complete when it is read. The
           release comes after it and is needed even though the thread has finished. */
        if (expectStatus("Thread_Join", ou_Thread_Join(thread, &result), OU_OK))
            expectInt("Thread_Join", 0, result);
        ou_Thread_Release(thread);
        expectUnsigned("executeOnNewThread runs the function", 1, (unsigned long)onThread.runs);
        /* Non-zero shows that the function ran at all; without that test a record left empty would
           also differ from the calling thread. */
        expectInt("executeOnNewThread on a thread of its own", 1,
                  onThread.ranOn != 0 && onThread.ranOn != GetCurrentThreadId());
    }
    expectStatus("ThreadHelper_executeOnNewThread of no function",
                 ou_ThreadHelper_executeOnNewThread(0, 0, &thread), OU_INVALID_ARGUMENT);
}
/* Separate from failures, since two threads adding to one plain counter could lose a count. The
   main thread adds it to the result after it has waited for the worker. */
static volatile int workerFailures = 0;

static DWORD __stdcall dispatchingWorker(void* unused) {
    /* Starts with the wrong answer: the call has to set it to 0, because this is not the UI
       thread. */
    int affinity = 1;
    (void)unused;
    if (ou_Status_GetCode(ou_Dispatcher_CheckThreadAffinity(&affinity)) != OU_OK || affinity)
        ++workerFailures;
    /* A null status is success, so any other pointer is counted. The four requests have records of
       their own, which lets the main thread tell them apart. */
    if (ou_dispatchForExecution(runRequest, discardRequest, &queued)) ++workerFailures;
    if (ou_dispatchForExecutionUrgent(runRequest, discardRequest, &urgent)) ++workerFailures;
    /* Returns only after the UI thread has run the request, so the main thread has to be
       dispatching messages meanwhile; waiting for this worker without doing so would block both. */
    if (ou_dispatchForExecution_blockUntilExecuted(runRequest, discardRequest, &blocking)) ++workerFailures;
    /* It has run before the call returned. */
    if (blocking.runs != 1) ++workerFailures;
    /* From this thread the request goes through the queue, while the same call on the UI thread
       runs at once. It may still be outstanding when the worker ends. */
    if (ou_runOnMainThread(runRequest, discardRequest, &handedOver)) ++workerFailures;
    return 0;
}

static void expectRanOnUiThread(char const* what, Request const* request, DWORD uiThread) {
    /* Exactly one run and no discard: a request that was both run and discarded, or run twice,
       fails here too. */
    expectUnsigned(what, 1, (unsigned long)request->runs);
    expectUnsigned(what, 0, (unsigned long)request->discards);
    if (request->ranOn != uiThread || !request->onUiThread) fail(what, "did not run on the UI thread");
}

static NOT_INLINED void checkDispatcher(void) {
    /* Both local records are settled before the calls that use them return, one by discard and one
       by an immediate run, so they need not be static. */
    Request early = {0, 0, 0, 0};
    Request atOnce = {0, 0, 0, 0};
    DWORD const uiThread = GetCurrentThreadId();
    DWORD const start = GetTickCount();
    HANDLE worker;
    int answer = -1;

    /* Before initialisation a request is dropped, and its context handed to discard. */
    expectStatus("dispatchForExecution before initialisation",
                 ou_dispatchForExecution(runRequest, discardRequest, &early), OU_OK);
    expectUnsigned("runs of a dropped request", 0, (unsigned long)early.runs);
    expectUnsigned("discards of a dropped request", 1, (unsigned long)early.discards);
    /* A refused call takes no charge of the context: discard must not be called, and the count
       stays at 1 from the dropped request. */
    expectStatus("a null function", ou_dispatchForExecution(0, discardRequest, &early), OU_INVALID_ARGUMENT);
    expectUnsigned("discards after a null function", 1, (unsigned long)early.discards);
    expectStatus("an unknown mode", ou_Dispatcher_Initialize((OuDispatchMode)7), OU_INVALID_ARGUMENT);

    /* The thread that initialises is the UI thread from here on, so this has to be the thread that
       runs the message loop below. Without a dispatcher the rest has nothing to test, hence the
       return. */
    if (!expectStatus("ou_Dispatcher_Initialize", ou_Dispatcher_Initialize(OU_QUEUED_DISPATCH), OU_OK))
        return;
    if (expectStatus("ou_Dispatcher_IsInitialized", ou_Dispatcher_IsInitialized(&answer), OU_OK))
        expectInt("ou_Dispatcher_IsInitialized", 1, answer);
    if (expectStatus("ou_Dispatcher_CheckThreadAffinity", ou_Dispatcher_CheckThreadAffinity(&answer), OU_OK))
        expectInt("ou_Dispatcher_CheckThreadAffinity on the UI thread", 1, answer);
    expectStatus("runOnMainThread on the UI thread", ou_runOnMainThread(runRequest, discardRequest, &atOnce),
                 OU_OK);
    expectRanOnUiThread("runOnMainThread on the UI thread, at once", &atOnce, uiThread);

    /* The library disposes of this thread on the UI thread, through the dispatcher. */
    expectStatus("ThreadHelper_executeOnNewThreadAndForget",
                 ou_ThreadHelper_executeOnNewThreadAndForget(countOnThread, &forgotten), OU_OK);
    worker = CreateThread(0, 0, dispatchingWorker, 0, 0, 0);
    if (!worker) {
        fail("CreateThread", "no worker");
        return;
    }
    /* The requests from the worker run as this thread dispatches messages. The loop ends when the
       worker has finished and all five records show a run, since either can come first. */
    for (;;) {
        MessageRecord message;
        /* A wait of 0 milliseconds returns at once and only asks whether the thread has ended. */
        int const workerDone = WaitForSingleObject(worker, 0) == 0;
        if (workerDone && queued.runs && urgent.runs && blocking.runs && handedOver.runs && forgotten.runs)
            break;
        /* The unsigned difference stays right when the tick counter wraps round: from 0xFFFFFFF0
           to 0x10 it is 0x20, 32 milliseconds. */
        if (GetTickCount() - start > PATIENCE_MS) {
            fail("the dispatcher", "requests still outstanding after the patience time");
            break;
        }
        /* Wakes for the worker's end or for new messages, and after 50 milliseconds at the latest.
           The limit matters for the conditions that announce themselves by neither, such as the
           run of forgotten on its own thread. The queue is then emptied completely, because the
           next wait reports only messages that arrive after the last look. */
        MsgWaitForMultipleObjects(1, &worker, 0, 50, QS_ALLINPUT);
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    /* Returns at once when the loop ended normally. After a timeout it gives the worker a last
       chance to finish before its counter is read. */
    WaitForSingleObject(worker, PATIENCE_MS);
    CloseHandle(worker);
    expectUnsigned("failures on the worker", 0, (unsigned long)workerFailures);
    /* Even the urgent and the blocking request have to run on the UI thread; the order among the
       four is not checked. */
    expectRanOnUiThread("dispatchForExecution", &queued, uiThread);
    expectRanOnUiThread("dispatchForExecutionUrgent", &urgent, uiThread);
    expectRanOnUiThread("dispatchForExecution_blockUntilExecuted", &blocking, uiThread);
    expectRanOnUiThread("runOnMainThread from a worker", &handedOver, uiThread);
}

/* The program's start in place of main, as no run-time library sets anything up before it. For the
   same reason it must not return but ends with ExitProcess. The order of the checks matters where
   they leave settings behind, as those for configuration, folders and the dispatcher do. */
void __cdecl clientMain(void) {
    /* The user folders of the table, before anything asks for them. */
    if (!SetEnvironmentVariableW(CASE_ROAMING_VARIABLE, L"" CASE_ROAMING) ||
        !SetEnvironmentVariableW(CASE_LOCAL_VARIABLE, L"" CASE_LOCAL))
        fail("SetEnvironmentVariableW", "the user folders are not set");
    checkConventions();
    checkTextsInTheirOwnBuffer();
    checkTransforms();
    checkAnswers();
    checkConversions();
    checkNumbers();
    checkComparisons();
    checkReplacingAndSplitting();
    checkDigests();
    checkSecureStrings();
    checkMebibyteTexts();
    checkFileTypes();
    checkUrlsAvatarsAndFileSizes();
    checkConfiguration();
    checkLanguages();
    checkFileOperations();
    checkTimeBase();
    checkExecutable();
    checkRegistry();
    /* Runs while there is no dispatcher yet, so the thread started there is joined and released by
       the client itself; the kind the library disposes of waits for checkDispatcher. */
    checkCommandsAndThreads();
    /* Last: it changes the settable values the bases are made of. */
    checkFolders();
    checkDispatcher();
    print(failures ? "the MSVC-ABI client saw failures: " : "the MSVC-ABI client passed every case\n");
    if (failures) {
        printNumber((size_t)failures);
        print("\n");
    }
    /* 0 means that all cases passed. The counter includes failures of single expectations, so one
       faulty function can add several. */
    ExitProcess((UINT)failures);
}
