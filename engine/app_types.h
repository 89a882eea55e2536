// Value sets of the engine application object, free of any Windows header so
// the start-up rules can build anywhere.
#pragma once

namespace lzg {

// The role of a process, read from its command line.
enum class ProcessType { kBrowser, kRenderer, kZygote, kGpu, kOther };

// How far the engine's start has come, or why it stopped.
enum class AppStatus {
  kLoading,
  kLoaded,
  kInitialized,
  kShuttingDown,
  kUnloaded,
  kErrorMissingFiles,
  kErrorDllVersion,
  kErrorLoadingLibrary,
  kErrorInitializingLibrary,
  kErrorExecutingProcess
};

// Why the engine did not start in the main process. Each has an exit code of its own (StartFailureExitCode), so
// that a launcher tells a failed start from a player who played and left.
enum class StartFailure {
  kNone,
  kMissingFiles,      // files of the engine's folder are missing (the folder itself, perhaps)
  kWrongVersion,      // the library is not the engine version the client is built for, or has no version
  kWrongMachine,      // the library is not a 32-bit x86 build
  kNotLoadable,       // the system cannot load the library
  kMissingExport,     // the library lacks a function the client binds
  kInitializeFailed,  // the engine refused to initialise
  kOther,             // anything else that stopped the start
};

// "--autoplay-policy" values, in the engine's order; kDefault adds no switch.
enum class AutoplayPolicy {
  kDefault,
  kDocumentUserActivationRequired,
  kNoUserGestureRequired,
  kUserGestureRequired,
  kUserGestureRequiredForCrossOrigin
};

}  // namespace lzg
