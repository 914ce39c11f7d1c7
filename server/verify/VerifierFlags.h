#pragma once
// The command-line flags that bound a verifier's playbacks and its leases, for the service's and a
// stand-alone verifier's command line alike.
#include <string>

#include "server/verify/Verifier.h"

namespace records {

// The flags' lines for --help.
extern const char kVerifierFlagsUsage[];

bool isVerifierFlag(const std::string& flag);
// Sets the flag's value in options; false with a sentence saying why when the value is not one.
bool setVerifierFlag(const std::string& flag, const std::string& value, VerifierOptions& options, std::string& error);
// Limits that cannot work together (a lease shorter than a playback may take); "" when they can.
std::string verifierOptionsProblem(const VerifierOptions& options);

}  // namespace records
