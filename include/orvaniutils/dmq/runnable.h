// A piece of work that a dmq::Thread runs.
#pragma once

namespace dmq {

class Runnable {
public:
    virtual ~Runnable() {}
    virtual void run() = 0;
};

}  // namespace dmq
