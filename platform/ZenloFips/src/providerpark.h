// Taking providers out of OpenSSL's default library context for a while, and putting them
// back, whoever activated them: OpenSSL's fallback, a configuration, another module's
// OSSL_PROVIDER_load. A parked provider stays in the library context, with every reference
// to it intact, but is not active: no fetch, whatever its property query, reaches its
// algorithms. Objects already made from it (a cipher fetched before, a random generator
// created before) keep working.
//
// Called under the FIPS switch lock only, while nothing else in the process uses OpenSSL.
// Loading a provider while parking is in force must not overlap other use of OpenSSL either.
#pragma once

#include <string>
#include <vector>

namespace zenlofips {

// Parks every active provider whose name is not in `kept`. False when one could not be
// parked; what was parked by this call is then put back, with an error on OpenSSL's queue.
// From then on until unparkProviders, a provider that another module activates is refused
// when it is new to the library context (its load fails) and otherwise parked too, by the
// next fetch of an algorithm, before that fetch can find any of its algorithms.
bool parkProvidersExcept(std::vector<std::string> const& kept);

// Puts every parked provider back, activated as often as it was when it was parked.
void unparkProviders();

}  // namespace zenlofips
