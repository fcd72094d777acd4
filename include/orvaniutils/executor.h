// Command objects, and the executor that runs one on the calling thread and disposes of it.
#pragma once

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API Command {
public:
    Command();
    Command(Command const& other);
    Command& operator=(Command const& other);
    virtual ~Command();

    virtual void perform() = 0;
    // Names the command in debug records; not called while debug is off.
    virtual std::string describe() = 0;
};

class ORVANIUTILS_API Executor {
public:
    Executor() = delete;

    // Runs the command on this thread and deletes it, also when perform() or describe()
    // throws; the exception then passes on. The caller must neither use nor delete the
    // command afterwards. A null command is logged and ignored.
    static void execute(Command* command);
};

}  // namespace orvaniutils
