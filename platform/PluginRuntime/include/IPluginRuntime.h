// The client's plug-in runtime as the library sees it: where the automation objects write their
// log records. The client hands its runtime to the library once.
#pragma once

#include <string>

#ifdef PLUGINRUNTIME_BUILD
#define PLUGINRUNTIME_API __declspec(dllexport)
#else
#define PLUGINRUNTIME_API __declspec(dllimport)
#endif

class IPluginRuntime {
public:
    // A record of this process: level (2 failure ... 5 information), source file name, the
    // writing module's file path, source line, qualified function name, message.
    virtual void writeLog(int level, const char* file, std::string module, int line, const char* function,
                          std::wstring const& message) = 0;
    // A line forwarded by another machine taking part in a test.
    virtual void writeRemoteLog(int level, const char* file, std::string module, int line,
                                const char* function, std::wstring const& message) = 0;
    virtual bool isLogLevelEnabled(int level) = 0;
    virtual bool isRemoteLogEnabled() = 0;
    virtual ~IPluginRuntime() = default;
};

// The stand-in runtime: appends every record as a UTF-8 line to a file, remote records marked
// "REMOTE". Levels up to maxLevel are enabled; remote records unless remoteEnabled is false.
// Thread-safe. Destroy with destroyFilePluginRuntime.
PLUGINRUNTIME_API IPluginRuntime* createFilePluginRuntime(const wchar_t* path, int maxLevel,
                                                          bool remoteEnabled);
PLUGINRUNTIME_API void destroyFilePluginRuntime(IPluginRuntime* runtime);
