/*
 * Runs one heap-allocated command and then deletes it. Executor::execute takes ownership of the
 * pointer, so the command is destroyed when perform returns and also when it throws; a null
 * pointer is logged and otherwise ignored.
 */
#include "orvaniutils/executor.h"

#include <memory>

#include "logging.h"

ORVANI_LOG_CATEGORY("executor");

namespace orvaniutils {

Command::Command() = default;

Command::Command(Command const&) = default;

Command& Command::operator=(Command const&) = default;

Command::~Command() = default;

void Executor::execute(Command* command) {
    if (!command) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Executor::execute : Null command");
        return;
    }
    std::unique_ptr<Command> owned(command);
    ORVANI_LOG(DMQ_LOG_DEBUG, "Executor::execute : executing: " << owned->describe());
    owned->perform();
    ORVANI_LOG(DMQ_LOG_DEBUG, "Executor::execute : executed: " << owned->describe());
}

}  // namespace orvaniutils
