/* The conventions of OrvaniUtils' C interface, which any Windows compiler of C or C++ can
 * call (MSVC, clang-cl, any MinGW, other languages through their C bindings). The C++ layer
 * orvaniutils/c/orvaniutils.hpp wraps it for C++ clients of another compiler.
 *
 * Calling: every function is extern "C" and __cdecl, named ou_<name>, and callable from any
 * thread unless its family says otherwise. Nothing a function takes or gives is a C++ type,
 * and no exception leaves it.
 *
 * Results: a function returns NULL for success or an OuStatus object that the caller reads
 * with ou_Status_GetCode and ou_Status_GetMessage and releases with ou_Status_Release. The
 * out-parameters of a failed call hold nothing the caller may use, except the length a size
 * query reports. Yes/no answers are ints, 1 or 0.
 *
 * Text in: a pointer and a length in code units, UTF-8 (char, functions ending in _u8) or
 * UTF-16 (wchar_t, functions ending in _w). Every unit up to the length counts, embedded NULs
 * included; OU_NUL_TERMINATED as the length reads up to the first NUL instead. A null pointer
 * is the empty text when the length is 0 and an OU_INVALID_ARGUMENT otherwise. Invalid UTF-8
 * and unpaired surrogates are taken as the C++ function takes them.
 *
 * Text out, into the caller's buffer with a size query (as Win32 does): the caller passes a
 * buffer of `capacity` units and an `outLength` pointer. The function writes the text and a NUL
 * after it and stores the text's length in units (without the NUL, embedded NULs counted).
 * When text and NUL do not fit, the buffer is left alone, *outLength receives the length the
 * text needs (one unit more for the NUL) and the status is OU_BUFFER_TOO_SMALL; the buffer
 * may be NULL when the capacity is 0, which asks for the size alone.
 *
 * Text out, owned by the library: lists (OuStringList, OuWideStringList) stay valid, with
 * every text in them, until the caller releases them with the list's release function.
 * Nothing allocated on one side of the interface is freed on the other.
 *
 * Structures that may grow (OuLibraryInfo) begin with their size in bytes (`size`), which the
 * caller sets to sizeof the structure it was compiled with: a newer library fills only the
 * fields an older client knows, and tells how many bytes it wrote. A record of a fixed Windows
 * layout (OuSystemTime, the layout of SYSTEMTIME) has no size.
 */
#ifndef ORVANIUTILS_C_BASE_H
#define ORVANIUTILS_C_BASE_H

#include <stddef.h>

#if defined(ORVANIUTILS_BUILD) && defined(__GNUC__) && defined(__i386__)
/* A caller built by another compiler (MSVC's ABI keeps the stack aligned to 4 bytes only) may
   enter with a stack that the library's GCC code, which assumes 16, would misalign its 8-byte
   locals on: every entry point realigns it. */
#define OU_API __declspec(dllexport) __attribute__((force_align_arg_pointer))
#elif defined(ORVANIUTILS_BUILD)
#define OU_API __declspec(dllexport)
#elif defined(ORVANIUTILS_STATIC)
#define OU_API
#else
#define OU_API __declspec(dllimport)
#endif

#define OU_CALL __cdecl

/* The library's C++ code may read only the values an enumeration without a fixed type names,
   while a C caller may pass any int: in C++ every enumeration of this interface is an int. */
#ifdef __cplusplus
#define OU_ENUM_INT : int
#else
#define OU_ENUM_INT
#endif

#ifdef __cplusplus
#define OU_EXTERN_C_BEGIN extern "C" {
#define OU_EXTERN_C_END }
#else
#define OU_EXTERN_C_BEGIN
#define OU_EXTERN_C_END
#endif

/* The interface version these headers describe. A library of a higher version keeps every
 * function and structure of a lower one; ou_GetAbiVersion tells the version of the DLL. */
#define OU_ABI_VERSION 1

/* As a text length: the text ends at its first NUL. */
#define OU_NUL_TERMINATED ((size_t)-1)

OU_EXTERN_C_BEGIN

typedef enum OuStatusCode OU_ENUM_INT {
    OU_OK = 0,
    /* A null pointer where one is not allowed, a value outside the function's domain. */
    OU_INVALID_ARGUMENT = 1,
    /* The caller's buffer cannot hold the text and its NUL; *outLength tells what it needs. */
    OU_BUFFER_TOO_SMALL = 2,
    OU_OUT_OF_MEMORY = 3,
    /* The C++ function reported a failure (its exception's message is the status message). */
    OU_FAILED = 4
} OuStatusCode;

typedef struct OuStatus OuStatus;

/* OU_OK for NULL. */
OU_API OuStatusCode OU_CALL ou_Status_GetCode(OuStatus const* status);
/* UTF-8, NUL-terminated, owned by the status object; "" for NULL. */
OU_API char const* OU_CALL ou_Status_GetMessage(OuStatus const* status);
/* Releasing NULL does nothing. */
OU_API void OU_CALL ou_Status_Release(OuStatus* status);

/* The OU_ABI_VERSION the DLL was built with. */
OU_API unsigned int OU_CALL ou_GetAbiVersion(void);

typedef struct OuLibraryInfo {
    size_t size; /* in: sizeof(OuLibraryInfo); out: the bytes the library filled */
    unsigned int abiVersion;
    unsigned int versionMajor;
    unsigned int versionMinor;
    unsigned int versionPatch;
} OuLibraryInfo;

/* OU_INVALID_ARGUMENT for NULL or a size too small for the first two fields. */
OU_API OuStatus* OU_CALL ou_GetLibraryInfo(OuLibraryInfo* info);

/* Lists of texts the library owns. An index past the end is an OU_INVALID_ARGUMENT. Each
 * item is NUL-terminated after its length and valid until the list is released. */
typedef struct OuStringList OuStringList;         /* UTF-8 */
typedef struct OuWideStringList OuWideStringList; /* UTF-16 */

OU_API size_t OU_CALL ou_StringList_GetCount(OuStringList const* list);
OU_API OuStatus* OU_CALL ou_StringList_GetItem(OuStringList const* list, size_t index, char const** text,
                                               size_t* outLength);
OU_API void OU_CALL ou_StringList_Release(OuStringList* list);
OU_API size_t OU_CALL ou_WideStringList_GetCount(OuWideStringList const* list);
OU_API OuStatus* OU_CALL ou_WideStringList_GetItem(OuWideStringList const* list, size_t index,
                                                   wchar_t const** text, size_t* outLength);
OU_API void OU_CALL ou_WideStringList_Release(OuWideStringList* list);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_BASE_H */
