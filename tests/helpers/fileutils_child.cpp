// Runs the folder getters in a fresh process, where nothing is cached yet, for the file tests.
//   fileutils_child <output> folders     the user folders and what is built on them, twice
//   fileutils_child <output> cache       the roaming folder before and after its variable changes
//   fileutils_child <output> concurrent  eight threads making the first calls and setting values
//   fileutils_child <output> running     the running and installation directories
// Writes name=value lines in UTF-8 to the output file; a getter that throws gives "!" and the
// exception's message as its value.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/fileutils.h"
#include "orvaniutils/textutils.h"

namespace {

using orvaniutils::FileUtils;

std::string attempt(std::function<std::string()> getter) {
    try {
        return getter();
    } catch (std::exception const& error) {
        return std::string("!") + error.what();
    }
}

void writeFolders(std::ofstream& out, const char* suffix) {
    out << "roaming" << suffix << "=" << attempt(FileUtils::getUserRoamingDir) << "\n";
    out << "local" << suffix << "=" << attempt(FileUtils::getUserLocalAppDir) << "\n";
    out << "config" << suffix << "=" << attempt(FileUtils::getConfigDirectory) << "\n";
    out << "credentials" << suffix << "=" << attempt(FileUtils::getCredentialsDirectory) << "\n";
    out << "log" << suffix << "=" << attempt(FileUtils::getLogDirectory) << "\n";
    out << "history" << suffix << "=" << attempt([] { return FileUtils::getHistoryFileName("x"); }) << "\n";
    out << "customdictionaries" << suffix << "=" << attempt(FileUtils::getSpellCheckCustomDictionaryDirectory)
        << "\n";
}

// Every thread waits at the gate, then makes the same calls; all must see one answer.
template <class Work>
std::vector<std::string> onEightThreads(Work work) {
    std::atomic<int> waiting{8};
    std::vector<std::string> answers(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            answers[static_cast<size_t>(i)] = work(i);
        });
    for (auto& thread : threads) thread.join();
    return answers;
}

void writeConcurrent(std::ofstream& out) {
    std::vector<std::string> answers = onEightThreads([](int) {
        return attempt(FileUtils::getUserRoamingDir) + "|" + attempt(FileUtils::getUserLocalAppDir) + "|" +
               FileUtils::getUserDocumentsDir() + "|" + FileUtils::getAllUsersProfileDir() + "|" +
               orvaniutils::toString(FileUtils::getApplicationRunningDirectory()) + "|" +
               orvaniutils::toString(FileUtils::getInstallationDirectory()) + "|" +
               FileUtils::getAppIdentifier() + "|" + FileUtils::getCompanyName();
    });
    out << "firstcalls=" << std::set<std::string>(answers.begin(), answers.end()).size() << "\n";
    out << "answer=" << answers[0] << "\n";

    // Setters and getters racing: every read is a whole value that some thread wrote.
    std::vector<std::string> torn = onEightThreads([](int i) {
        std::string mine =
            "Identifier" + std::string(static_cast<size_t>(20 + i), static_cast<char>('a' + i));
        std::string company =
            "Company" + std::string(static_cast<size_t>(30 + i), static_cast<char>('A' + i));
        std::wstring folder =
            L"C:\\Install" + std::wstring(static_cast<size_t>(25 + i), static_cast<wchar_t>(L'a' + i));
        for (int round = 0; round < 2000; ++round) {
            FileUtils::setAppIdentifier(mine);
            FileUtils::setCompanyName(company);
            FileUtils::setInstallationDirectory(folder);
            std::string identifier = FileUtils::getAppIdentifier();
            std::string name = FileUtils::getCompanyName();
            std::wstring installation = FileUtils::getInstallationDirectory();
            if (identifier.compare(0, 10, "Identifier") != 0 || identifier.size() < 30 ||
                identifier.find_first_not_of(identifier[10], 10) != std::string::npos)
                return identifier;
            if (name.compare(0, 7, "Company") != 0 || name.find_first_not_of(name[7], 7) != std::string::npos)
                return name;
            if (installation.compare(0, 10, L"C:\\Install") != 0 ||
                installation.find_first_not_of(installation[10], 10) != std::wstring::npos)
                return orvaniutils::toString(installation);
        }
        return std::string();
    });
    size_t tornReads = 0;
    for (auto const& answer : torn)
        if (!answer.empty()) ++tornReads;
    out << "tornreads=" << tornReads << "\n";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    std::ofstream out(argv[1], std::ios_base::out | std::ios_base::binary);
    std::wstring mode = argv[2];
    if (mode == L"folders") {
        writeFolders(out, "");
        writeFolders(out, "2");
    } else if (mode == L"cache") {
        out << "before=" << attempt(FileUtils::getUserRoamingDir) << "\n";
        SetEnvironmentVariableW(L"ORVANI_USER_ROAMING_DIR", L"C:\\Changed");
        SetEnvironmentVariableW(L"ORVANI_USER_LOCAL_DIR", L"C:\\ChangedLocal");
        out << "after=" << attempt(FileUtils::getUserRoamingDir) << "\n";
        out << "localafter=" << attempt(FileUtils::getUserLocalAppDir) << "\n";
    } else if (mode == L"concurrent") {
        writeConcurrent(out);
    } else if (mode == L"running") {
        out << "running=" << orvaniutils::toString(FileUtils::getApplicationRunningDirectory()) << "\n";
        out << "installation=" << orvaniutils::toString(FileUtils::getInstallationDirectory()) << "\n";
        out << "absolute=" << orvaniutils::toString(FileUtils::getAbsolutePath(L"bin\\x.dll")) << "\n";
    } else {
        return 2;
    }
    return out.good() ? 0 : 1;
}
