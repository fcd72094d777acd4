/* MIME types, file types, path pieces and the client's folders through the C interface. Each
 * function gives what the function of the same name in orvaniutils/mimeutils.h (MimeUtils) or
 * orvaniutils/fileutils.h (FileUtils) gives; the conventions are those of orvaniutils/c/base.h.
 * Narrow paths are UTF-8, wide paths UTF-16. */
#ifndef ORVANIUTILS_C_FILEUTILS_H
#define ORVANIUTILS_C_FILEUTILS_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

/* ---- MIME and file types ---- */
OU_API OuStatus* OU_CALL ou_getMimeType_u8(char const* fileName, size_t length, char* buffer, size_t capacity,
                                           size_t* outLength);
OU_API OuStatus* OU_CALL ou_isImage_u8(char const* fileName, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_shouldOpen_u8(char const* fileName, size_t length, int* result);

/* The values of FileUtils::FileType. */
typedef enum OuFileType OU_ENUM_INT {
    OU_FILE_TYPE_UNKNOWN = 0,
    OU_FILE_TYPE_IMAGE = 1,
    OU_FILE_TYPE_AUDIO = 2,
    OU_FILE_TYPE_VIDEO = 3,
    OU_FILE_TYPE_PDF = 4,
    OU_FILE_TYPE_PACKAGE = 5,
    OU_FILE_TYPE_DOCUMENT = 6,
    OU_FILE_TYPE_SPREADSHEET = 7,
    OU_FILE_TYPE_SLIDES = 8
} OuFileType;

OU_API OuStatus* OU_CALL ou_getFileType_u8(char const* path, size_t length, OuFileType* fileType);
/* The display name of the path's file type; the text is the library's and stays valid while it
 * is loaded. */
OU_API OuStatus* OU_CALL ou_getFileTypeName_u8(char const* path, size_t length, char const** name);
OU_API OuStatus* OU_CALL ou_isImageFileType_u8(char const* path, size_t length, int* result);

/* ---- File tests ---- */
OU_API OuStatus* OU_CALL ou_fileExists_u8(char const* path, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_directoryExists_u8(char const* path, size_t length, int* result);
/* The size in bytes, -1 and INT_MAX as FileUtils::fileSize gives them. */
OU_API OuStatus* OU_CALL ou_fileSize_u8(char const* path, size_t length, int* size);
OU_API OuStatus* OU_CALL ou_checkFileReadPermissions_u8(char const* path, size_t length, int* result);

/* ---- Creating, renaming, copying, removing, listing ---- */
OU_API OuStatus* OU_CALL ou_createDirectory_u8(char const* path, size_t length);
OU_API OuStatus* OU_CALL ou_createParentDirectory_u8(char const* path, size_t length);
OU_API OuStatus* OU_CALL ou_createMyOrvaniFilesDirectory_u8(char const* location, size_t length);
OU_API OuStatus* OU_CALL ou_createMyOrvaniChatsDirectory_u8(char const* location, size_t length);
/* *result is the C run-time's rename result: 0 on success. */
OU_API OuStatus* OU_CALL ou_renameFile_u8(char const* from, size_t fromLength, char const* to,
                                          size_t toLength, int* result);
OU_API OuStatus* OU_CALL ou_wrenameFile_w(wchar_t const* from, size_t fromLength, wchar_t const* to,
                                          size_t toLength, int* result);
OU_API OuStatus* OU_CALL ou_removeFile_u8(char const* path, size_t length);
OU_API OuStatus* OU_CALL ou_copyFile_u8(char const* from, size_t fromLength, char const* to, size_t toLength,
                                        int failIfExists, int* copied);
/* findMatchingFile: *found tells whether a file matched; its name goes out by the buffer rule
 * when one did, and as an empty text (OU_OK, *outLength 0) when none did. */
OU_API OuStatus* OU_CALL ou_findMatchingFile_w(wchar_t const* pattern, size_t length, int* found,
                                               wchar_t* buffer, size_t capacity, size_t* outLength);
/* getFilesFromDirectory and getSubDirectories: a new list of what the C++ function appends. */
OU_API OuStatus* OU_CALL ou_getFilesFromDirectory_w(wchar_t const* pattern, size_t patternLength,
                                                    wchar_t const* namePart, size_t namePartLength,
                                                    OuWideStringList** files);
OU_API OuStatus* OU_CALL ou_getSubDirectories_w(wchar_t const* folder, size_t length, int recursive,
                                                OuWideStringList** folders);
OU_API OuStatus* OU_CALL ou_getAbsolutePath_w(wchar_t const* path, size_t length, wchar_t* buffer,
                                              size_t capacity, size_t* outLength);
/* getDummyHtml: the page's file:/// URL, the page made when missing. */
OU_API OuStatus* OU_CALL ou_getDummyHtml_w(wchar_t* buffer, size_t capacity, size_t* outLength);

/* ---- Avatars ---- */

/* The values of FileUtils::AvatarImageSize; a size parameter takes one of them, any other value
 * is an OU_INVALID_ARGUMENT. */
enum {
    OU_AVATAR_SMALL_32 = 32,
    OU_AVATAR_MEDIUM_64 = 64,
    OU_AVATAR_MEDIUM_100 = 100,
    OU_AVATAR_LARGE_128 = 128
};

OU_API OuStatus* OU_CALL ou_getDpiAppropriateAvatarSize(unsigned int dpi, unsigned int avatarSize,
                                                        unsigned int* edge);
OU_API OuStatus* OU_CALL ou_getDpiAppropriateAvatarIdentifier_u8(unsigned int dpi, unsigned int avatarSize,
                                                                 char* buffer, size_t capacity,
                                                                 size_t* outLength);
OU_API OuStatus* OU_CALL ou_getImageSizeFromRepresentation_u8(char const* representation, size_t length,
                                                              unsigned int* edge);
/* getSmallAvatar32Identifier, getMediumAvatar64Identifier, getMediumAvatar100Identifier and
 * getLargeAvatar128Identifier, by the size they name. */
OU_API OuStatus* OU_CALL ou_getAvatarIdentifier_u8(unsigned int avatarSize, char* buffer, size_t capacity,
                                                   size_t* outLength);

/* ---- Path pieces ---- */
OU_API OuStatus* OU_CALL ou_getFileExtension_u8(char const* path, size_t length, char* buffer,
                                                size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getFileExtension_w(wchar_t const* path, size_t length, wchar_t* buffer,
                                               size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getFileName_u8(char const* path, size_t length, char* buffer, size_t capacity,
                                           size_t* outLength);
OU_API OuStatus* OU_CALL ou_getFileName_w(wchar_t const* path, size_t length, wchar_t* buffer,
                                          size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getParentDirectory_u8(char const* path, size_t length, char* buffer,
                                                  size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getParentDirectory_w(wchar_t const* path, size_t length, wchar_t* buffer,
                                                 size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getDestinationFolderNameW(wchar_t const* path, size_t length, wchar_t* buffer,
                                                      size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getFileUrl_u8(char const* path, size_t length, char* buffer, size_t capacity,
                                          size_t* outLength);
OU_API OuStatus* OU_CALL ou_escapeFileName_u8(char const* name, size_t length, char* buffer, size_t capacity,
                                              size_t* outLength);

/* ---- The client's folders ---- */

/* One value per folder getter of FileUtils, named after it. */
typedef enum OuClientFolder OU_ENUM_INT {
    OU_FOLDER_USER_ROAMING = 0,       /* getUserRoamingDir (may fail: OU_FAILED) */
    OU_FOLDER_USER_LOCAL_APP,         /* getUserLocalAppDir (may fail: OU_FAILED) */
    OU_FOLDER_USER_DOCUMENTS,         /* getUserDocumentsDir */
    OU_FOLDER_ALL_USERS_PROFILE,      /* getAllUsersProfileDir */
    OU_FOLDER_DESKTOP,                /* getDektopPath */
    OU_FOLDER_USER_TEMP,              /* getUserTempDirectory */
    OU_FOLDER_APPLICATION_RUNNING,    /* getApplicationRunningDirectory */
    OU_FOLDER_INSTALLATION,           /* getInstallationDirectory */
    OU_FOLDER_ROAMING_BASE,           /* getRoamingBaseDirectory */
    OU_FOLDER_LOCAL_APP_BASE,         /* getLocalAppBaseDirectory */
    OU_FOLDER_CONFIG,                 /* getConfigDirectory */
    OU_FOLDER_USER_DATA_CONFIG,       /* getUserDataConfigDirectory */
    OU_FOLDER_CREDENTIALS,            /* getCredentialsDirectory */
    OU_FOLDER_CUSTOM_EMOTICONS,       /* getCustomEmoticonsDirectory */
    OU_FOLDER_LOG,                    /* getLogDirectory */
    OU_FOLDER_CERTIFICATES,           /* getCertificatesDirectory */
    OU_FOLDER_DIAGNOSTICS,            /* getDiagnosticsDirectory */
    OU_FOLDER_TELEMETRY,              /* getTelemetryDirectory */
    OU_FOLDER_EDGE_CACHE,             /* getEdgeCacheDirectory */
    OU_FOLDER_CONTACTS,               /* getContactsDirectory */
    OU_FOLDER_PHOTOS,                 /* getPhotosDirectory */
    OU_FOLDER_UPGRADE,                /* getUpgradeDirectory */
    OU_FOLDER_AVATAR_NAME,            /* getAvatarDirectoryName */
    OU_FOLDER_AVATAR,                 /* getAvatarDirectory */
    OU_FOLDER_SPELL_CHECK_DICTIONARY, /* getSpellCheckDictionaryDirectory */
    OU_FOLDER_SPELL_CHECK_CUSTOM,     /* getSpellCheckCustomDictionaryDirectory */
    OU_FOLDER_SPELL_CHECK_USER,       /* getSpellCheckUserDictionaryDirectory */
    OU_FOLDER_COUNT
} OuClientFolder;

/* The folder in either width, whichever width its getter gives (the other converted). A value
 * outside the enumeration is an OU_INVALID_ARGUMENT. */
OU_API OuStatus* OU_CALL ou_getClientFolder_u8(OuClientFolder folder, char* buffer, size_t capacity,
                                               size_t* outLength);
OU_API OuStatus* OU_CALL ou_getClientFolder_w(OuClientFolder folder, wchar_t* buffer, size_t capacity,
                                              size_t* outLength);

OU_API OuStatus* OU_CALL ou_getAppIdentifier_u8(char* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_setAppIdentifier_u8(char const* identifier, size_t length);
OU_API OuStatus* OU_CALL ou_getCompanyName_u8(char* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_setCompanyName_u8(char const* company, size_t length);
OU_API OuStatus* OU_CALL ou_setInstallationDirectory_w(wchar_t const* directory, size_t length);

OU_API OuStatus* OU_CALL ou_getHistoryFileName_u8(char const* name, size_t length, char* buffer,
                                                  size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getMyOrvaniFilesLocation_u8(char const* location, size_t locationLength,
                                                        char const* fallback, size_t fallbackLength,
                                                        char* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getMyOrvaniFilesDirectory_u8(char const* location, size_t locationLength,
                                                         char const* fallback, size_t fallbackLength,
                                                         char* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getAutosaveChatsDirectoryForSignedInUser_u8(
    char const* location, size_t locationLength, char const* fallback, size_t fallbackLength,
    char const* user, size_t userLength, char* buffer, size_t capacity, size_t* outLength);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_FILEUTILS_H */
