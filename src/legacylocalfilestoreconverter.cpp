#include "orvaniutils/legacylocalfilestoreconverter.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "NLXCoreUtils.h"
#include "logging.h"
#include "orvaniutils/configutils.h"
#include "orvaniutils/textutils.h"
#include "win/scopedhandle.h"
#include "win/utf.h"
#include "win/xmldocument.h"
#include "win/xmlerrors.h"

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
const char kUtf8Bom[] = "\xEF\xBB\xBF";

std::string configFilePath(const char* fileName) {
    return NLXCoreUtils::FileUtils::getConfigDirectory() + NLXCoreUtils::FileUtils::FileSeparator() +
           fileName;
}

// Old files may hold the connection password: every copy of their text is wiped after use.
void erase(std::string& text) { secureEraseString(text); }
void erase(std::vector<std::string>& pieces) {
    for (std::string& piece : pieces) secureEraseString(piece);
}
template <class... Texts>
void eraseAll(Texts&... texts) {
    (erase(texts), ...);
}

void parseLine(std::string const& line, size_t skippedFields, ConfigMap& settings) {
    std::string content = NLXCoreUtils::trimleft(line);
    // A line of blanks is a blank line, and "#" after blanks starts a comment.
    bool isSetting = !content.empty() && content[0] != '#';
    erase(content);
    if (!isSetting) return;

    std::vector<std::string> pieces;
    NLXCoreUtils::split(line, pieces, ":");
    if (pieces.empty()) return;
    std::string value;
    for (size_t i = skippedFields + 1; i < pieces.size(); ++i) {
        if (i > skippedFields + 1) value += ':';
        value += pieces[i];
    }
    std::string& stored = settings[NLXCoreUtils::trim(pieces[0])];
    erase(stored);
    stored = NLXCoreUtils::trim(value);
    eraseAll(value, pieces);
}

// False when the file does not exist; a file that cannot be opened reads as an empty one.
bool readLegacyFile(std::string const& path, size_t skippedFields, ConfigMap& settings) {
    if (!NLXCoreUtils::FileUtils::fileExists(path)) return false;
    std::ifstream stream;
    // Binary: a text stream would end the file at a Ctrl-Z byte. The carriage return of a line
    // end is a blank that trimming removes.
    NLXCoreUtils::FstreamUtils::open(stream, path,
                                     NLXCoreUtils::FstreamUtils::Read | NLXCoreUtils::FstreamUtils::Binary);
    std::string line;
    bool isFirstLine = true;
    while (stream.good()) {
        std::getline(stream, line);
        // Notepad starts UTF-8 files with a byte-order mark; it belongs to no key.
        if (isFirstLine && startsWith(line, kUtf8Bom)) line.erase(0, sizeof(kUtf8Bom) - 1);
        isFirstLine = false;
        if (!line.empty()) parseLine(line, skippedFields, settings);
    }
    erase(line);
    return true;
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

// XML 1.0 carries tab, line feed, carriage return and the characters from U+0020 up, except
// U+FFFE and U+FFFF. Everything else, and every byte that is not UTF-8, becomes U+FFFD: written
// as is, it would leave the client a store it cannot parse. Valid text comes back unchanged.
std::string xmlSafe(std::string const& text) {
    std::wstring wide = win::utf8ToUtf16(text);
    for (wchar_t& unit : wide) {
        bool allowed = unit >= 0x20 || unit == L'\t' || unit == L'\n' || unit == L'\r';
        if (!allowed || unit == 0xFFFE || unit == 0xFFFF) unit = 0xFFFD;
    }
    std::string safe = win::utf16ToUtf8(wide);
    secureEraseString(wide);
    return safe;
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
        written = xmlTextWriterStartElement(writer, BAD_CAST "userConfig") >= 0 &&
                  xmlTextWriterWriteAttribute(writer, BAD_CAST "name", text(name)) >= 0 &&
                  xmlTextWriterWriteAttribute(writer, BAD_CAST "value", text(value)) >= 0 &&
                  xmlTextWriterEndElement(writer) >= 0;
        erase(value);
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
    const std::string userDataPath = configFilePath(kUserDataFileName);
    const std::string configDataPath = configFilePath(kConfigDataFileName);
    const std::string xmlStorePath = configFilePath(kXmlStoreFileName);
    const std::string datStorePath = configFilePath(kDatStoreFileName);
    if (NLXCoreUtils::FileUtils::fileExists(xmlStorePath) ||
        NLXCoreUtils::FileUtils::fileExists(datStorePath))
        return false;

    ORVANI_WLOG(DMQ_LOG_DEBUG, NLXCoreUtils::toWideString(xmlStorePath)
                                   << L" does not exist. Attempting to migrate 9.1 config");
    ConfigMap settings;
    if (readLegacyFile(userDataPath, 0, settings))
        ORVANI_LOG(DMQ_LOG_DEBUG, "config values retrieved from " << kUserDataFileName);
    if (readLegacyFile(configDataPath, 1, settings))
        ORVANI_LOG(DMQ_LOG_DEBUG, "config values retrieved from " << kConfigDataFileName);
    logConfigMap(settings);

    bool converted = !settings.empty() && writeXmlFile(settings, xmlStorePath);
    for (auto& setting : settings) erase(setting.second);
    return converted;
}

void LegacyLocalFileStoreConverter::logConfigMap(ConfigMap const& settings) {
    ORVANI_LOG(DMQ_LOG_DEBUG, "logging converted data to be saved to xml" << '\n');
    ORVANI_LOG(DMQ_LOG_DEBUG, describeForLog(settings));
}

bool LegacyLocalFileStoreConverter::writeXmlFile(ConfigMap const& settings, std::string const& path) {
    const std::wstring target = win::utf8ToUtf16(path);
    const std::wstring temporary = target + kTemporarySuffix;
    // Without MOVEFILE_REPLACE_EXISTING: a store that appeared meanwhile is the newer one.
    bool written = !target.empty() && writeStoreFile(settings, temporary) &&
                   MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!written) {
        if (!target.empty()) DeleteFileW(temporary.c_str());
        return false;
    }
    ORVANI_LOG(DMQ_LOG_DEBUG, "data converted to new file and xml format");
    return true;
}

}  // namespace orvaniutils
