#pragma once
// The verifiers: threads that claim submitted runs from the database's queue and play each back in
// a worker process (the game binary, headless and undrawn, with --replay) bounded in CPU time,
// memory and wall time, then record the verdict. Any number of pools, in any number of services or
// stand-alone verifier processes, may share one database.
#include <functional>
#include <memory>
#include <string>

#include "server/store/Store.h"

namespace records {

struct VerifierOptions {
    std::string database;      // what openStore opens (each verifier thread opens its own)
    std::string gameBinary;    // the quillmoor binary that plays runs back
    std::string resources;     // its Resources/ folder
    int threads = 2;           // runs played back at once
    int cpuSeconds = 20;       // per playback
    int memoryMiB = 768;       // per playback (address space)
    int wallSeconds = 60;      // per playback
    int leaseSeconds = 120;    // a claimed run is claimable again after this, if its verdict is missing
    std::string name;          // this pool's name in the queue's leases (host and pid by default)
};

class VerifierPool {
public:
    explicit VerifierPool(VerifierOptions options);
    ~VerifierPool(); // stops and joins
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    void start();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace records
