#include "orvaniutils/legacylocalfilestoreconverter.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <ios>
#include <sstream>
#include <vector>

#include "NLXCoreUtils.h"
#include "dmq/wiping.h"
#include "legacylocalfilestoreconverter_internal.h"
#include "logging.h"
#include "orvaniutils/configutils.h"
#include "orvaniutils/textutils.h"
#include "win/scopedhandle.h"
#include "win/utf.h"
#include "win/xmldocument.h"
#include "xmlerrors.h"

ORVANI_LOG_CATEGORY("orvaniutils.LegacyLocalFileStoreConverter");

namespace orvaniutils {

namespace {

using ConfigMap = LegacyLocalFileStoreConverter::ConfigMap;

const char kUserDataFileName[] = "userData.properties";
const char kConfigDataFileName[] = "configData.properties";
const char kXmlStoreFileName[] = "orvaniLocalConfig.xml";
const char kDatStoreFileName[] = "orvaniLocalConfig.dat";
// Beside the store, so that moving it into place never crosses volumes. A leftover of a write
// that died is simply written over.
const wchar_t kTemporarySuffix[] = L".tmp";
const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";
const char kUtf32LeMark[] = "\xFF\xFE\x00\x00";

std::string configFilePath(const char* fileName) {
    return NLXCoreUtils::FileUtils::getConfigDirectory() + NLXCoreUtils::FileUtils::FileSeparator() +
           fileName;
}

// Old files may hold the connection password: every copy of their text is guarded from where it
// is made, and wiped however its use ends.

// XML 1.0 carries tab, line feed, carriage return and the characters from U+0020 up, except
// U+FFFE and U+FFFF. Everything else, and every byte that is not UTF-8, becomes U+FFFD: written
// as is, it would leave the client a store it cannot parse. Valid text comes back unchanged.
std::string xmlSafe(std::string const& text) {
    std::wstring wide = win::utf8ToUtf16(text);
    dmq::WipeOnExit wipeWide(wide);
    for (wchar_t& unit : wide) {
        bool allowed = unit >= 0x20 || unit == L'\t' || unit == L'\n' || unit == L'\r';
        if (!allowed || unit == 0xFFFE || unit == 0xFFFF) unit = 0xFFFD;
    }
    return win::utf16ToUtf8(wide);
}

// A line of blanks is a blank line, and "#" after blanks starts a comment.
bool isSettingLine(std::string const& line) {
    std::string content = NLXCoreUtils::trimleft(line);
    dmq::WipeOnExit wipeContent(content);
    return !content.empty() && content[0] != '#';
}

void parseLine(std::string const& line, size_t skippedFields, ConfigMap& settings) {
    if (!isSettingLine(line)) return;
    std::vector<std::string> pieces;
    dmq::WipeOnExit wipePieces(pieces);
    NLXCoreUtils::split(line, pieces, ":");
    if (pieces.empty()) return;
    std::string value;
    dmq::WipeOnExit wipeValue(value);
    for (size_t i = skippedFields + 1; i < pieces.size(); ++i) {
        if (i > skippedFields + 1) value += ':';
        value += pieces[i];
    }
    // Stored as the store will hold it, so that keys XML makes alike are one setting, the later
    // line winning.
    std::string& stored = settings[xmlSafe(NLXCoreUtils::trim(pieces[0]))];
    secureEraseString(stored);
    stored = NLXCoreUtils::trim(value);
}

// Settings whose values are wiped however the conversion ends.
class ErasedSettings {
public:
    ErasedSettings() = default;
    ErasedSettings(ErasedSettings const&) = delete;
    ErasedSettings& operator=(ErasedSettings const&) = delete;
    ~ErasedSettings() {
        for (auto& setting : settings_) secureEraseString(setting.second);
    }
    ConfigMap& get() { return settings_; }

private:
    ConfigMap settings_;
};

enum class LegacyFile { Missing, Read, Refused };

// The whole file, at most kLargestLegacyFile bytes of it: false when it is larger. A file that
// cannot be opened or measured reads as an empty one.
bool readBounded(std::string const& path, std::string& content) {
    static_assert(sizeof(std::streamoff) >= 8, "a file of 4 GiB and more must not look small");
    std::ifstream stream;
    // Binary: a text stream would end the file at a Ctrl-Z byte.
    NLXCoreUtils::FstreamUtils::open(stream, path,
                                     NLXCoreUtils::FstreamUtils::Read | NLXCoreUtils::FstreamUtils::Binary);
    stream.seekg(0, std::ios_base::end);
    const std::streamoff size = stream.tellg();
    if (size <= 0) return true;
    if (static_cast<unsigned long long>(size) > LegacyLocalFileStoreConverter::kLargestLegacyFile)
        return false;
    stream.seekg(0, std::ios_base::beg);
    content.resize(static_cast<size_t>(size));
    stream.read(&content[0], static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    return true;
}

bool startsWithMark(std::string const& content, const char* mark, size_t length) {
    return content.compare(0, length, mark, length) == 0;
}

// UTF-16 text after its mark, in the byte order given; false for an odd number of bytes or a
// surrogate without its partner, which no editor writes.
bool utf16ToUtf8(std::string const& content, size_t markLength, bool bigEndian, std::string& text) {
    if ((content.size() - markLength) % 2 != 0) return false;
    std::wstring wide;
    dmq::WipeOnExit wipeWide(wide);
    wide.reserve((content.size() - markLength) / 2);
    for (size_t i = markLength; i < content.size(); i += 2) {
        const auto first = static_cast<unsigned char>(content[i]);
        const auto second = static_cast<unsigned char>(content[i + 1]);
        wide += static_cast<wchar_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    bool paired = true;
    for (size_t i = 0; i < wide.size() && paired; ++i) {
        if (IS_HIGH_SURROGATE(wide[i])) {
            paired = i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
            ++i;
        } else {
            paired = !IS_LOW_SURROGATE(wide[i]);
        }
    }
    if (paired) text = win::utf16ToUtf8(wide);
    return paired;
}

}  // namespace

namespace internal {

// The file's text as UTF-8, by its byte-order mark: UTF-8 (the mark dropped, so it belongs
// to no line and counts toward no limit), UTF-16 in either byte order (as Notepad's "Unicode"
// writes it), and, without a mark, the bytes as they stand. False for text that cannot be
// read so: a mark of UTF-32, broken UTF-16, or, without a mark, a NUL among the first two
// bytes, which is UTF-16 that lost its mark. Read as bytes, either would give keys of
// replacement characters and let a password pass under a key the masking does not know.
bool decodeLegacyText(std::string& content) {
    const bool utf16Le = startsWithMark(content, kUtf16LeMark, 2);
    if (startsWithMark(content, kUtf32LeMark, 4)) return false;
    bool decoded = true;
    std::string text;
    dmq::WipeOnExit wipeOldText(text);  // the old text, once swapped in below
    if (utf16Le || startsWithMark(content, kUtf16BeMark, 2))
        decoded = utf16ToUtf8(content, 2, !utf16Le, text);
    else if (startsWithMark(content, kUtf8Mark, 3))
        text = content.substr(3);
    else
        return content.find('\0') >= 2;
    // Copied rather than shifted, so that no byte of the old text stays behind the new one.
    content.swap(text);
    return decoded;
}

// The carriage return of a line end is a blank that trimming removes; it counts toward no limit.
void parseLines(std::string const& content, size_t skippedFields, const char* fileName, ConfigMap& settings) {
    size_t number = 0;
    for (size_t start = 0; start < content.size(); ++number) {
        const size_t end = std::min(content.find('\n', start), content.size());
        const size_t length = end - start;
        const bool endsInReturn = length > 0 && content[end - 1] == '\r';
        if (length - (endsInReturn ? 1 : 0) > LegacyLocalFileStoreConverter::kLongestLine) {
            ORVANI_LOG(DMQ_LOG_WARNING, "line " << number + 1 << " of " << fileName << " is longer than "
                                                << LegacyLocalFileStoreConverter::kLongestLine
                                                << " bytes and is skipped");
        } else if (length > 0) {
            std::string line = content.substr(start, length);
            dmq::WipeOnExit wipeLine(line);
            parseLine(line, skippedFields, settings);
        }
        start = end + 1;
    }
}

}  // namespace internal

namespace {

using internal::decodeLegacyText;
using internal::parseLines;

LegacyFile readLegacyFile(std::string const& path, size_t skippedFields, const char* fileName,
                          ConfigMap& settings) {
    if (!NLXCoreUtils::FileUtils::fileExists(path)) return LegacyFile::Missing;
    std::string content;
    dmq::WipeOnExit wipeContent(content);
    if (!readBounded(path, content)) {
        ORVANI_LOG(DMQ_LOG_WARNING, fileName << " is larger than "
                                             << LegacyLocalFileStoreConverter::kLargestLegacyFile
                                             << " bytes: nothing is migrated");
        return LegacyFile::Refused;
    }
    const bool text = decodeLegacyText(content);
    if (text) parseLines(content, skippedFields, fileName, settings);
    if (text) return LegacyFile::Read;
    ORVANI_LOG(DMQ_LOG_WARNING, fileName << " is neither UTF-8 nor UTF-16 text: nothing is migrated");
    return LegacyFile::Refused;
}

// Reads both old files into the settings; false when one of them is refused.
bool readLegacyFiles(ConfigMap& settings) {
    const struct {
        const char* fileName;
        size_t skippedFields;
    } kOldFiles[] = {{kUserDataFileName, 0}, {kConfigDataFileName, 1}};
    for (auto const& old : kOldFiles) {
        LegacyFile read =
            readLegacyFile(configFilePath(old.fileName), old.skippedFields, old.fileName, settings);
        if (read == LegacyFile::Refused) return false;
        if (read == LegacyFile::Read)
            ORVANI_LOG(DMQ_LOG_DEBUG, "config values retrieved from " << old.fileName);
    }
    return true;
}

// Memory may run out on the way (the settings are copied more than once); the caller gets
// false instead of an exception, and a record when there is memory left for one.
template <class Work>
bool withoutThrowing(Work work) noexcept {
    const char* reason = "an exception of unknown type";
    try {
        return work();
    } catch (std::exception const& error) {
        reason = error.what();
    } catch (...) {
    }
    try {
        ORVANI_LOG(DMQ_LOG_ERROR, "the migration stopped: " << reason);
    } catch (...) {
    }
    return false;
}

bool isPasswordKey(std::string const& key) {
    static const std::string passwordKey = toString(ConfigUtils::DontLog::AD_Password_Key());
    return caseInsensitiveStringEquals(key, passwordKey);
}

std::string describeForLog(ConfigMap const& settings) {
    static const std::string mask = toString(ConfigUtils::DontLog::Hidden_Password());
    std::string text;
    for (auto const& setting : settings)
        text += setting.first + ": " + (isPasswordKey(setting.first) ? mask : setting.second) + "\n";
    return text;
}

// The settings as the store will name them: two keys that XML makes alike would be two
// elements of one name, so the later one's value stands for both (in merged, which the caller
// wipes). Settings whose keys XML carries as they are come back themselves.
ConfigMap const& withKeysAsWritten(ConfigMap const& settings, ConfigMap& merged) {
    bool allCarried = std::all_of(settings.begin(), settings.end(), [](auto const& setting) {
        return xmlSafe(setting.first) == setting.first;
    });
    if (allCarried) return settings;
    for (auto const& setting : settings) {
        std::string& value = merged[xmlSafe(setting.first)];
        secureEraseString(value);
        value = setting.second;
    }
    return merged;
}

// libxml2 writes through this straight to the file, so a full disk shows in the writer call
// that hit it instead of vanishing in a buffered close.
int writeToFile(void* file, const char* bytes, int length) {
    int written = 0;
    while (written < length) {
        DWORD count = 0;
        if (!WriteFile(static_cast<HANDLE>(file), bytes + written, static_cast<DWORD>(length - written),
                       &count, nullptr) ||
            count == 0)
            return -1;
        written += static_cast<int>(count);
    }
    return written;
}

bool writeSettings(xmlTextWriterPtr writer, ConfigMap const& settings) {
    auto text = [](std::string const& value) { return reinterpret_cast<const xmlChar*>(value.c_str()); };
    if (xmlTextWriterSetIndent(writer, 1) < 0) return false;
    if (xmlTextWriterStartDocument(writer, nullptr, "utf-8", nullptr) < 0) return false;
    if (xmlTextWriterStartElement(writer, BAD_CAST "Orvani") < 0) return false;
    bool written = true;
    for (auto const& setting : settings) {
        std::string name = xmlSafe(setting.first);
        std::string value = xmlSafe(setting.second);
        dmq::WipeOnExit wipeValue(value);
        written = xmlTextWriterStartElement(writer, BAD_CAST "userConfig") >= 0 &&
                  xmlTextWriterWriteAttribute(writer, BAD_CAST "name", text(name)) >= 0 &&
                  xmlTextWriterWriteAttribute(writer, BAD_CAST "value", text(value)) >= 0 &&
                  xmlTextWriterEndElement(writer) >= 0;
        if (!written) return false;
    }
    return xmlTextWriterEndElement(writer) >= 0 && xmlTextWriterEndDocument(writer) >= 0 &&
           xmlTextWriterFlush(writer) >= 0;
}

bool writeStoreFile(ConfigMap const& settings, std::wstring const& path) {
    // Declared first, so that it also hears what the writer reports while it is freed.
    win::XmlErrorScope xmlErrors(orvaniLogCategory_);
    win::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    xmlOutputBufferPtr output = xmlOutputBufferCreateIO(writeToFile, nullptr, file.get(), nullptr);
    if (!output) return false;
    win::UniqueXmlTextWriter writer(xmlNewTextWriter(output));
    if (!writer) {
        // The writer takes the output buffer over only once it exists.
        xmlOutputBufferClose(output);
        return false;
    }
    bool written = writeSettings(writer.get(), settings);
    writer.reset();
    // Only a store that is on the disk may replace nothing, so a crash after the move still
    // leaves the whole of it.
    return written && FlushFileBuffers(file.get());
}

}  // namespace

bool LegacyLocalFileStoreConverter::convertLegacyLocalFileStore() {
    return withoutThrowing([] {
        const std::string xmlStorePath = configFilePath(kXmlStoreFileName);
        if (NLXCoreUtils::FileUtils::fileExists(xmlStorePath) ||
            NLXCoreUtils::FileUtils::fileExists(configFilePath(kDatStoreFileName)))
            return false;

        ORVANI_WLOG(DMQ_LOG_DEBUG, NLXCoreUtils::toWideString(xmlStorePath)
                                       << L" does not exist. Attempting to migrate 9.1 config");
        ErasedSettings settings;
        if (!readLegacyFiles(settings.get())) return false;
        logConfigMap(settings.get());
        return !settings.get().empty() && writeXmlFile(settings.get(), xmlStorePath);
    });
}

void LegacyLocalFileStoreConverter::logConfigMap(ConfigMap const& settings) {
    ORVANI_LOG(DMQ_LOG_DEBUG, "logging converted data to be saved to xml" << '\n');
    ORVANI_LOG(DMQ_LOG_DEBUG, describeForLog(settings));
}

bool LegacyLocalFileStoreConverter::writeXmlFile(ConfigMap const& settings, std::string const& path) {
    const std::wstring target = win::utf8ToUtf16(path);
    const std::wstring temporary = target + kTemporarySuffix;
    ErasedSettings merged;
    // Without MOVEFILE_REPLACE_EXISTING: a store that appeared meanwhile is the newer one.
    bool written = !target.empty() && writeStoreFile(withKeysAsWritten(settings, merged.get()), temporary) &&
                   MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!written) {
        if (!target.empty()) DeleteFileW(temporary.c_str());
        return false;
    }
    ORVANI_LOG(DMQ_LOG_DEBUG, "data converted to new file and xml format");
    return true;
}

}  // namespace orvaniutils
