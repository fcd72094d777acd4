// The FIPS 140 and Common Criteria switches of the client's OpenSSL build, on top of
// OpenSSL 3's FIPS provider. They act on OpenSSL's default library context, so every module
// that shares this process's OpenSSL sees the mode they set.
//
// The FIPS provider (fips.dll) and its installed configuration (fipsmodule.cnf, which holds
// the provider's integrity MAC) are looked up in the folder named by the environment
// variable ZENLO_FIPS_MODULE_DIR when it is set, otherwise in "ossl-modules" beside this DLL,
// where OpenSSL's providers ship.
//
// Threads: a switch (FIPS_mode_set, FIPS_cc_set) must not overlap any other use of OpenSSL in
// the process, by any module: it replaces OpenSSL 3.0's default properties and provider set,
// which have no lock of their own. The client switches once at start, before other threads
// use OpenSSL. Switches serialise among themselves. Loading a provider while FIPS mode is on is
// such a change too: it must not overlap other use of OpenSSL until the next fetch of an
// algorithm has returned. FIPS_mode and FIPS_cc_mode may be called from any thread at any
// time, also during a switch: they answer from the modes the last completed switch left, and
// touch no OpenSSL state.
#pragma once

#ifdef ZENLOFIPS_BUILD
#define ZENLOFIPS_API __declspec(dllexport)
#else
#define ZENLOFIPS_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A non-zero mode switches FIPS mode on: the FIPS provider is loaded (running its self-test)
// with the base provider beside it (encoders and decoders), every other provider of the
// process (the default provider, whoever activated it) is deactivated, and "fips=yes" becomes
// the default property query. From then on no property query, not even a caller's own
// "-fips", "fips=no" or "provider=default", fetches anything but the FIPS provider's
// algorithms; objects fetched or created before the switch keep what they were made with.
// That holds for providers loaded while FIPS mode is on as well: one that no switch has seen
// active is refused (OSSL_PROVIDER_load answers NULL), one it has seen (the default provider,
// say) is deactivated by the next fetch of any algorithm, before that fetch can reach it, and
// activated again with the others when FIPS mode ends. (OpenSSL 3.0 keeps a refused provider
// active when it had been loaded and unloaded before: that one is deactivated the same way.)
// 0 switches it off: the providers deactivated are activated again (the default provider
// at least), the default query no longer asks for "fips=yes", and Common Criteria mode ends
// with it. The client passes 2 for "on"; every non-zero value has the same meaning here.
// Returns 1 on success; 0 on failure (the module or its configuration missing, the self-test
// failing, another provider that the core would not deactivate), with the previous mode left
// in force and the reasons on OpenSSL's error queue:
// OpenSSL's own first (the module loader's, the provider's self-test), then the switch's own,
// from the error library "Zenlo FIPS switch routines", whose texts are registered with
// OpenSSL. The module's configuration is read at the first attempt to switch on; a process
// keeps it, so a repaired module needs a new process.
ZENLOFIPS_API int FIPS_mode_set(int mode);

// Non-zero while FIPS mode is on, as the last FIPS_mode_set left it.
ZENLOFIPS_API int FIPS_mode(void);

// Common Criteria mode is a flag on top of FIPS mode: switching it on requires FIPS mode
// (0 with an error on OpenSSL's error queue otherwise). Switching it off always succeeds.
// Returns 1 on success.
ZENLOFIPS_API int FIPS_cc_set(int on);

// Non-zero while Common Criteria mode is on.
ZENLOFIPS_API int FIPS_cc_mode(void);

#ifdef __cplusplus
}
#endif
