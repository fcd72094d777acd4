// The first lines of a client module: a log category of its own and a UTF-8 text in UTF-16.
#include <cstdio>
#include <string>

#include <orvaniutils/orvaniutils.h>

int main() {
    orvaniutils::Logger log("client.main");
    DMQLog(log, DMQ_LOG_INFO, __FILE__, __LINE__, "main", std::string("started"));
    std::wstring wide = orvaniutils::toWideString(std::string("caf\xC3\xA9"));
    std::printf("%zu characters, the last U+%04X\n", wide.size(), static_cast<unsigned>(wide.back()));
}
