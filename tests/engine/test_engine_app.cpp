// The engine application object in this process: creation, paths, the settings
// record, the switches, the file checks and their messages, the start-up against
// fake entry points, the handlers, the cookie initialiser against fake engine
// objects, the diagnostics, the teardown.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/guarded.h"
#include "base/log.h"
#include "engine/engine_app.h"
#include "engine/app_handler.h"
#include "engine/bridge.h"
#include "engine/cef_library.h"
#include "engine/cef_string.h"
#include "engine/cookie_store_initializer.h"
#include "engine/diagnostics.h"
#include "engine/file_info.h"
#include "engine/startup_rules.h"
#include "config/settings.h"
#include "gamewindow/game_window.h"
#include "launch/engine_setup.h"
#include "launch/launch_plan.h"
#include "launch/profile_folders.h"
#include "tests/support/wait.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/test_util.h"
#include "tests/support/command_line_cases.h"

using enginetest::DebugOutputCapture;
using lzg::AppStatus;
using lzg::AutoplayPolicy;
using lzg::ProcessType;
using enginetest::TempDir;
using enginetest::WriteFile;
using lzg::CookieStoreInitializer;
using lzg::EngineApp;

namespace {

// The browser command line has only the quoted program path and no --type switch, so the object
// takes the browser role. The renderer line adds --type=renderer, which the object reads as
// kRenderer, and a --lang switch that does not change the role.
const wchar_t kBrowserCmd[] = L"\"C:\\game\\lzgmin.exe\"";
const wchar_t kRendererCmd[] = L"\"C:\\game\\lzgmin.exe\" --type=renderer --lang=zh-CN";

// Sees every start-up message instead of a message box.
class RecordingApp : public EngineApp {
 public:
  // With no argument each recording app is a browser-process object. messages collects every text
  // the object would have shown, in call order, so tests compare exact wording and counts and no
  // box blocks the test thread.
  explicit RecordingApp(const std::wstring& cmd = kBrowserCmd) : EngineApp(cmd) {}
  std::vector<std::wstring> messages;
  using EngineApp::LoadEngineLibrary;
  // Reaches the base ShowErrorMessage, which the override hides, so the Diagnostics test can see
  // the real debugger output, log line and box.
  void CallBaseShowErrorMessage(const std::wstring& t) { EngineApp::ShowErrorMessage(t); }

 protected:
  void ShowErrorMessage(const std::wstring& text) override { messages.push_back(text); }
};

// Takes the library as loaded without loading one: the fake entry points in the function table stand in for it.
class PreloadedApp : public RecordingApp {
 public:
  using RecordingApp::RecordingApp;
  // Counts the calls so a test can check that StartMainProcess loads exactly once. Returning true
  // without binding anything leaves g_cef holding whatever fake entry points the test installed.
  int loads = 0;

 protected:
  bool LoadEngineLibrary() override {
    ++loads;
    return true;
  }
};

// The engine's function table is process-wide; each test leaves it as it found it.
struct CefTableScope {
  // The table is copied when the scope is made and copied back when it goes. Any test that writes
  // fake pointers into g_cef holds one, so later tests see the table as it was.
  lzg::CefApi saved = lzg::g_cef;
  ~CefTableScope() { lzg::g_cef = saved; }
};


// A complete engine folder of placeholders, as a start-up check sees it.
void MakeEngineFolder(const std::wstring& root) {
  // Each name gets a one-byte placeholder. ResourceFileNames(false, true) is the list the
  // LaunchSteps test expects from an object with extensions on and developer-tools resources
  // checked. zh-CN.pak is the only locale, and it matches what PointAt requires.
  for (auto& n : lzg::FrameworkFileNames()) WriteFile(root + L"\\cef\\" + n);
  for (auto& n : lzg::ResourceFileNames(false, true)) WriteFile(root + L"\\cef\\" + n);
  WriteFile(root + L"\\cef\\locales\\zh-CN.pak");
}

// The same with a library of the engine's version and machine, which passes every check before the load.
void MakeCheckedEngineFolder(const std::wstring& root) {
  MakeEngineFolder(root);
  std::filesystem::copy_file(lzg::ExeDirectory() + L"test_engine_fake_libcef.dll", root + L"\\cef\\libcef.dll",
                             std::filesystem::copy_options::overwrite_existing);
}

// Framework and resources share the one cef folder. Only zh-CN is required, so a locale check asks
// for a single file. The Paths test shows that the directory setters clear a folder that does not
// exist, so root must already hold these folders for the paths to stick.
void PointAt(EngineApp& app, const std::wstring& root) {
  app.SetFrameworkDirPath(root + L"\\cef");
  app.SetResourcesDirPath(root + L"\\cef");
  app.SetLocalesDirPath(root + L"\\cef\\locales");
  app.SetLocalesRequired(L"zh-CN");
}

// --- Fake engine objects, built on the same bridge as the runtime's own -------------

class FakeCommandLine : public lzg::CefObject<cef_command_line_t, FakeCommandLine> {
  using Self = FakeCommandLine;

 public:
  // Only these two function pointers of the C struct are bound to members. Any other member the
  // code under test calls would be an unset pointer.
  FakeCommandLine() {
    LZG_BIND(append_switch, AppendSwitch);
    LZG_BIND(append_switch_with_value, AppendSwitchWithValue);
  }
  // Both forms go into one list. A switch with a value is stored as name=value, which is the text
  // the switch expectations in the tests are written against.
  void AppendSwitch(const cef_string_t* name) { switches.push_back(lzg::CefToWString(name)); }
  void AppendSwitchWithValue(const cef_string_t* name, const cef_string_t* value) {
    switches.push_back(lzg::CefToWString(name) + L"=" + lzg::CefToWString(value));
  }
  std::vector<std::wstring> switches;
};

class FakeEvent : public lzg::CefObject<cef_waitable_event_t, FakeEvent> {
  using Self = FakeEvent;

 public:
  // An auto-reset, initially unsignalled event, matching the arguments FakeEventCreate expects the
  // initialiser to ask for.
  FakeEvent() : h_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    LZG_BIND(signal, Signal);
    LZG_BIND(timed_wait, TimedWait);
  }
  ~FakeEvent() override { CloseHandle(h_); }
  void Signal() { SetEvent(h_); }
  // Keeps the requested timeout so the give-up test can check it asked for 5000 ms. It returns
  // true only if Signal came within that time. waitedMs is atomic because the initialiser thread
  // writes it while the test thread reads it.
  bool TimedWait(int64 ms) {
    waitedMs = ms;
    return WaitForSingleObject(h_, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
  }
  // -1 means the initialiser never waited on this event.
  std::atomic<int64> waitedMs{-1};

 private:
  HANDLE h_;
};

class FakeCookieManager : public lzg::CefObject<cef_cookie_manager_t, FakeCookieManager> {
  using Self = FakeCookieManager;

 public:
  FakeCookieManager() { LZG_BIND(set_storage_path, SetStoragePath); }
  // Records each argument of the last call; for the callback only whether one was passed.
  // storageCalls is atomic because the initialiser's thread increments it while the test polls it.
  bool SetStoragePath(const cef_string_t* path, int persist, cef_completion_callback_t* callback) {
    storagePath = lzg::CefToWString(path);
    storagePersist = persist;
    storageCallback = callback != nullptr;
    storageCalls++;
    return true;
  }
  std::wstring storagePath;
  // -1 marks that SetStoragePath was never called.
  int storagePersist = -1;
  bool storageCallback = false;
  std::atomic<int> storageCalls{0};
};

// What the fake engine functions work on.
struct FakeCookieEngine {
  // Shared state for the plain C fake functions below, which cannot carry a context of their own
  // and reach it through g_fake. The fixture points g_fake at its member.
  FakeEvent* lastEvent = nullptr;
  FakeCookieManager* manager = nullptr;
  // When true, the completion callback fires at once. When false, it is held and never fires, so
  // the initialiser can only time out.
  bool ready = true;
  // Owns the reference taken from the initialiser while not ready. TearDown gives it back.
  cef_completion_callback_t* heldCallback = nullptr;
  std::atomic<int> getManagerCalls{0};
};
FakeCookieEngine* g_fake = nullptr;

// The fake checks that the caller asks for an auto-reset, unsignalled event. The extra AddRef
// keeps the event alive after the initialiser drops its own reference, and the fixture's TearDown
// releases it through lastEvent.
cef_waitable_event_t* CEF_EXPORT FakeEventCreate(int automaticReset, int initiallySignaled) {
  EXPECT_EQ(automaticReset, 1);
  EXPECT_EQ(initiallySignaled, 0);
  auto* e = new FakeEvent();
  g_fake->lastEvent = e;
  e->AddRef();  // kept by the test to look at afterwards
  return e->CefPtr();  // the creator's reference goes to the caller
}

// When ready, the callback completes synchronously on the initialiser's thread before the manager
// is returned, and the fake then drops the reference it was handed. When not ready, it keeps that
// reference and never completes. It returns null once the test has cleared manager.
cef_cookie_manager_t* CEF_EXPORT FakeGetGlobalManager(cef_completion_callback_t* callback) {
  g_fake->getManagerCalls++;
  if (g_fake->ready) {
    callback->on_complete(callback);
    callback->base.release(&callback->base);
  } else {
    g_fake->heldCallback = callback;  // never completes
  }
  if (!g_fake->manager) return nullptr;
  return g_fake->manager->ToCef();
}

// The engine's start-up entry points: what the object hands them, each app with the reference the engine owns.
struct FakeStartup {
  // A negative result from cef_execute_process marks the browser process, which goes on to
  // cef_initialize. A result of 0 or more is a sub-process's exit code. initialize_result 1 means
  // the engine started.
  int execute_result = -1;  // the browser process
  int initialize_result = 1;
  // Each app pointer the fakes received. Each stands for a reference the engine now owns, released
  // by ReleaseApps.
  std::vector<cef_app_t*> executed, initialized;
  const cef_settings_t* settings = nullptr;
  // no_sandbox is copied during the call because the settings pointer refers to the object's own
  // record, which a later fill changes and the object's teardown removes.
  int no_sandbox_at_initialize = -1;  // read while the engine starts: the record is filled by then
  int shutdowns = 0;
  // The references the engine was handed go back when the test is done with them.
  void ReleaseApps() {
    // Gives back one reference per recorded hand-over and then clears both lists, so a second call
    // releases nothing. That is why the fixture's TearDown and the scope's destructor can both
    // call it.
    for (cef_app_t* a : executed) a->base.release(&a->base);
    for (cef_app_t* a : initialized) a->base.release(&a->base);
    executed.clear();
    initialized.clear();
  }
};
FakeStartup* g_startup = nullptr;

// Checks that the module handle is the executable's and that no sandbox information is passed,
// then records the app and returns the configured result.
int CEF_EXPORT FakeExecuteProcess(const cef_main_args_t* args, cef_app_t* app, void* sandbox_info) {
  EXPECT_EQ(args->instance, GetModuleHandleW(nullptr));
  EXPECT_EQ(sandbox_info, nullptr);
  g_startup->executed.push_back(app);
  return g_startup->execute_result;
}

// The same checks as the execute fake. It also records the settings pointer and the no_sandbox
// value as they stand at the moment of the start.
int CEF_EXPORT FakeInitialize(const cef_main_args_t* args, const cef_settings_t* settings, cef_app_t* app,
                              void* sandbox_info) {
  EXPECT_EQ(args->instance, GetModuleHandleW(nullptr));
  EXPECT_EQ(sandbox_info, nullptr);
  g_startup->initialized.push_back(app);
  g_startup->settings = settings;
  g_startup->no_sandbox_at_initialize = settings->no_sandbox;
  return g_startup->initialize_result;
}

// Counts cef_shutdown calls. The StartUp test expects none, because the library was never loaded
// by the object itself.
void CEF_EXPORT FakeShutdown() { g_startup->shutdowns++; }

// Installs the fake entry points for one test and takes them out again.
struct FakeStartupScope {
  // The destructor body releases the apps and clears g_startup first. Members then go in reverse
  // order, so fake is destroyed before table restores g_cef to what it was before the three entry
  // points were replaced.
  CefTableScope table;
  FakeStartup fake;
  FakeStartupScope() {
    g_startup = &fake;
    lzg::g_cef.cef_execute_process = &FakeExecuteProcess;
    lzg::g_cef.cef_initialize = &FakeInitialize;
    lzg::g_cef.cef_shutdown = &FakeShutdown;
  }
  ~FakeStartupScope() {
    fake.ReleaseApps();
    g_startup = nullptr;
  }
};

}  // namespace

// --- Creation ---------------------------------------------------------------------------

TEST(Creation, DefaultsAndRecord) {
  // Checks the state right after construction for a browser command line, before any path, setter
  // or start.
  RecordingApp app;
  EXPECT_EQ(app.Status(), AppStatus::kLoading);
  EXPECT_EQ(app.GetProcessType(), ProcessType::kBrowser);
  EXPECT_FALSE(app.LibLoaded());
  EXPECT_EQ(app.LibHandle(), nullptr);
  EXPECT_TRUE(app.MissingLibFiles().empty());
  EXPECT_FALSE(app.GlobalContextInitialized());
  EXPECT_EQ(app.SubProcessExitCode(), 0);
  EXPECT_TRUE(app.FrameworkDirPath().empty());
  EXPECT_TRUE(app.Cache().empty());
  EXPECT_TRUE(app.Cookies().empty());
  EXPECT_FALSE(app.on_context_initialized);
  EXPECT_FALSE(app.on_cookie_store_settled);
  EXPECT_FALSE(app.on_before_child_process_launch);
  // Before the fill the record carries its size alone.
  EXPECT_EQ(app.SettingsRecord().size, 204u);
  // Bytes 0 to 3 hold the size field. Every later byte must still be zero before
  // InitializeSettings, and ASSERT stops at the first nonzero byte instead of reporting hundreds.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&app.SettingsRecord());
  for (size_t i = 4; i < sizeof(cef_settings_t); ++i) ASSERT_EQ(bytes[i], 0) << "record byte " << i;

  // The switches' inputs start at the engine's defaults.
  const lzg::SwitchOptions& o = app.switches();
  // Each entry pairs a field's name with its value and its expected default, so a failure names
  // the switch input that changed.
  struct {
    const char* name;
    bool value, expected;
  } flags[] = {
      {"flash_enabled", o.flash_enabled, true},
      {"enable_media_stream", o.enable_media_stream, true},
      {"enable_speech_input", o.enable_speech_input, true},
      {"enable_gpu", o.enable_gpu, false},
      {"disable_gpu_cache", o.disable_gpu_cache, true},
      {"site_per_process", o.site_per_process, true},
      {"single_process", o.single_process, false},
      {"disable_extensions", o.disable_extensions, false},
  };
  for (auto& f : flags) EXPECT_EQ(f.value, f.expected) << f.name;
  EXPECT_EQ(o.smooth_scrolling, STATE_DEFAULT);
  EXPECT_EQ(o.autoplay_policy, AutoplayPolicy::kDefault);

  // No locale named: every locale of the engine is required.
  TempDir locales;
  // An existing but empty folder, so the setter keeps it. With no locale named,
  // LocaleFileNames(L"") gives the whole list, and MissingLibFiles lists every entry as the full
  // path followed by \r\n, in that list's order.
  app.SetLocalesDirPath(locales.Path());
  EXPECT_FALSE(app.CheckLocales());
  std::wstring every;
  for (auto& n : lzg::LocaleFileNames(L"")) every += locales.Path() + L"\\" + n + L"\r\n";
  EXPECT_EQ(app.MissingLibFiles(), every);
}

TEST(Creation, RoleFromTheGivenCommandLine) {
  // The role comes from the --type value: renderer gives kRenderer, gpu-process gives kGpu, and
  // any other value gives kOther, even when the switch is quoted. A quoted address that holds
  // spaces and "?a=1 b" carries no switch, so the role stays kBrowser.
  EXPECT_EQ(RecordingApp(kRendererCmd).GetProcessType(), ProcessType::kRenderer);
  EXPECT_EQ(RecordingApp(L"lzgmin.exe --type=gpu-process").GetProcessType(), ProcessType::kGpu);
  EXPECT_EQ(RecordingApp(L"lzgmin.exe \"--type=utility\" --x").GetProcessType(), ProcessType::kOther);
  EXPECT_EQ(RecordingApp(L"\"C:\\a b\\lzgmin.exe\" \"http://x/y?a=1 b\"").GetProcessType(), ProcessType::kBrowser);
  // A sub-process gets no browser-process handler, so it never waits for the context.
  EXPECT_TRUE(RecordingApp(kRendererCmd).GlobalContextInitialized());
}

// The role the object takes and the profile the launch steps choose come from one reading of the command line:
// whatever one of them takes for the address, the other never takes for a switch.
TEST(Creation, RoleAndProfileFromOneReadingOfTheCommandLine) {
  // Each shared case is checked three ways: the static ProcessTypeOf, a constructed object, and
  // PrepareLaunch.
  testutil::TempDir dir;
  for (const cmdcases::Case& c : cmdcases::kCases) {
    const std::string shown = testutil::ToUtf8(c.command_line);
    EXPECT_EQ(EngineApp::ProcessTypeOf(c.command_line), c.role) << shown;
    EXPECT_EQ(RecordingApp(c.command_line).GetProcessType(), c.role) << shown;
    const lzg::LaunchPlan plan = lzg::PrepareLaunch(c.command_line, dir.Dir());
    EXPECT_EQ(plan.first_argument, c.firstArgument) << shown;
    // *c.firstArgument is false only for an empty string. A first argument selects profile 1 and
    // becomes the homepage; without one the profile is 0.
    EXPECT_EQ(plan.profile, *c.firstArgument ? 1 : 0) << shown;
    if (*c.firstArgument) {
      EXPECT_EQ(plan.homepage, c.firstArgument) << shown;
    }
  }
}

// fnstcw and fldcw read and load the x87 control word with GCC-style inline assembly. Its low six
// bits are the exception masks: invalid, denormal, zero-divide, overflow, underflow and precision.
TEST(Creation, MasksEveryX87Exception) {
  unsigned short cw = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  // Clearing the six bits unmasks every x87 exception before the object is built. Constructing the
  // object must set all six again.
  unsigned short unmasked = static_cast<unsigned short>(cw & ~0x3F);
  __asm__ __volatile__("fldcw %0" : : "m"(unmasked));
  { RecordingApp app; }
  unsigned short after = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(after));
  // Only the mask bits are compared; precision and rounding control are not checked.
  EXPECT_EQ(after & 0x3F, 0x3F);
  // Restores the caller's control word so later tests run with the floating-point state they
  // started with.
  __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

// --- Paths ------------------------------------------------------------------------------

TEST(Paths, SettersFollowTheRules) {
  // ExeDirectory ends with a delimiter, since the expected paths below are built as exeDir + rel
  // with nothing in between.
  const std::wstring exeDir = lzg::ExeDirectory();
  ASSERT_FALSE(exeDir.empty());
  // The process id in the folder name keeps concurrent runs of the test binary out of each other's
  // folders.
  const std::wstring rel = L"engine-paths-" + std::to_wstring(GetCurrentProcessId());
  std::filesystem::create_directories(exeDir + rel + L"\\sub");
  TempDir tmp;
  std::filesystem::create_directories(tmp / L"a\\b");
  // A path with a backslash and then a forward slash, which the setter is expected to keep exactly
  // as given.
  const std::wstring mixed = tmp.Path() + L"\\a/b";

  // Member-function pointers let one loop drive each setter and getter pair. Relative inputs
  // resolve against the executable's folder. The three directory setters clear a folder that does
  // not exist, while user data, cookies and cache keep a path that does not exist yet.
  struct Case {
    const char* what;
    void (EngineApp::*set)(const std::wstring&);
    const std::wstring& (EngineApp::*get)() const;
    std::wstring input, expected;
  } cases[] = {
      {"framework empty", &EngineApp::SetFrameworkDirPath, &EngineApp::FrameworkDirPath, L"", L""},
      {"framework relative existing", &EngineApp::SetFrameworkDirPath, &EngineApp::FrameworkDirPath, rel,
       exeDir + rel},
      {"framework relative missing", &EngineApp::SetFrameworkDirPath, &EngineApp::FrameworkDirPath,
       rel + L"-missing", L""},
      {"resources absolute, mixed delimiters kept", &EngineApp::SetResourcesDirPath,
       &EngineApp::ResourcesDirPath, mixed, mixed},
      {"resources trailing delimiter kept", &EngineApp::SetResourcesDirPath, &EngineApp::ResourcesDirPath,
       rel + L"\\sub\\", exeDir + rel + L"\\sub\\"},
      {"locales absolute missing", &EngineApp::SetLocalesDirPath, &EngineApp::LocalesDirPath,
       tmp.Path() + L"\\nope", L""},
      {"locales relative existing", &EngineApp::SetLocalesDirPath, &EngineApp::LocalesDirPath,
       rel + L"\\sub", exeDir + rel + L"\\sub"},
      {"user data relative, not existing", &EngineApp::SetUserDataPath, &EngineApp::UserDataPath, L"data",
       exeDir + L"data"},
      {"cookies absolute, not existing", &EngineApp::SetCookies, &EngineApp::Cookies,
       L"C:/users/p/AppData/lzgmin/cookies", L"C:/users/p/AppData/lzgmin/cookies"},
      {"cache relative", &EngineApp::SetCache, &EngineApp::Cache, L"c/x", exeDir + L"c/x"},
  };
  for (const Case& c : cases) {
    RecordingApp app;
    (app.*c.set)(L"C:\\previous");
    (app.*c.set)(c.input);
    EXPECT_EQ((app.*c.get)(), c.expected) << c.what;
  }
  // Removes the folders this test made beside the executable.
  std::filesystem::remove_all(exeDir + rel);
}

// disable_gpu_cache starts true (see the Creation test). Any non-empty cache path, existing or
// not, absolute or relative, turns it off. An empty path clears the cache and turns it back on.
TEST(Paths, CacheDecidesGpuCacheSwitch) {
  RecordingApp app;
  app.SetCache(L"Z:\\not\\there");
  EXPECT_FALSE(app.switches().disable_gpu_cache);
  app.SetCache(L"");
  EXPECT_TRUE(app.Cache().empty());
  EXPECT_TRUE(app.switches().disable_gpu_cache);
  app.SetCache(L"rel");
  EXPECT_FALSE(app.switches().disable_gpu_cache);
}

// --- The launch steps that configure the object ---------------------------------------

TEST(LaunchSteps, ProfileDirectoriesAndFixedProperties) {
  // DateSuffix of the local date is appended to the cache folder name, so each day gets its own
  // cache folder.
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::wstring suffix = lzg::DateSuffix(now);
  // GetEnvironmentVariableW returns 0 when the variable is unset, and the ASSERTs stop the test
  // there.
  wchar_t temp[1024], appdata[1024];
  ASSERT_GT(GetEnvironmentVariableW(L"TEMP", temp, 1024), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appdata, 1024), 0u);
  const std::wstring exeDir = lzg::ExeDirectory();

  // Profile 0 uses /lzgmin and profile 1 uses /lzgmin3game. The cache goes under TEMP with the
  // date suffix; cookies and UserData go under APPDATA, joined with forward slashes.
  struct Case {
    int profile;
    std::wstring name;
  } cases[] = {{0, L"/lzgmin"}, {1, L"/lzgmin3game"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    RecordingApp app;
    lzg::ConfigureEngineApp(app, c.profile);
    EXPECT_EQ(app.Cache(), std::wstring(temp) + c.name + L"/cache" + suffix);
    EXPECT_EQ(app.Cookies(), std::wstring(appdata) + c.name + L"/cookies");
    EXPECT_EQ(app.UserDataPath(), std::wstring(appdata) + c.name + L"/UserData");
    EXPECT_FALSE(app.switches().disable_gpu_cache);
    EXPECT_TRUE(app.switches().enable_gpu);
    EXPECT_FALSE(app.switches().flash_enabled);
    // The engine folders are taken only when they exist beside the test executable, because the
    // directory setters clear missing folders.
    const bool hasCef = lzg::DirectoryExists(exeDir + L"cef");
    const bool hasLocales = lzg::DirectoryExists(exeDir + L"cef\\locales");
    EXPECT_EQ(app.FrameworkDirPath(), hasCef ? exeDir + L"cef" : L"");
    EXPECT_EQ(app.ResourcesDirPath(), hasCef ? exeDir + L"cef" : L"");
    EXPECT_EQ(app.LocalesDirPath(), hasLocales ? exeDir + L"cef\\locales" : L"");
    // The engine's reports are the game window's business (PostReportsTo), not this step's.
    EXPECT_FALSE(app.on_context_initialized);
    EXPECT_FALSE(app.on_cookie_store_settled);

    // The locale and the accept-language list reach the engine through the record.
    app.InitializeSettings();
    EXPECT_EQ(lzg::CefToWString(&app.SettingsRecord().locale), L"zh-CN");
    EXPECT_EQ(lzg::CefToWString(&app.SettingsRecord().accept_language_list), L"zh-CN");
    // What the checks look for, as the packaging tool reads it too: every library and resource file of the
    // engine, the extensions' and the developer tools' resources among them, and the one required locale.
    EXPECT_EQ(app.FrameworkFiles(), lzg::FrameworkFileNames());
    EXPECT_EQ(app.ResourceFiles(), lzg::ResourceFileNames(/*disable_extensions=*/false, /*check_dev_tools_resources=*/true));
    EXPECT_EQ(app.LocaleFiles(), std::vector<std::wstring>{L"zh-CN.pak"});
    // The one required locale: the only file a locale check asks for.
    TempDir locales;
    app.SetLocalesDirPath(locales.Path());
    EXPECT_FALSE(app.CheckLocales());
    EXPECT_EQ(app.MissingLibFiles(), locales.Path() + L"\\zh-CN.pak\r\n");
  }
}

// Each case's lambda captures nothing, so it converts to the plain function pointer in fire.
TEST(LaunchSteps, ReportsPostOnlyToAnExistingWindow) {
  struct Case {
    const char* what;
    void (*fire)(EngineApp&);
    UINT message;
  } cases[] = {
      {"context initialised", [](EngineApp& a) { a.on_context_initialized(); },
       lzg::GameWindow::kContextInitializedMessage},
      {"cookie store settled", [](EngineApp& a) { a.on_cookie_store_settled(); },
       lzg::GameWindow::kCookiesReadyMessage},
  };
  // These asserts pin the message numbers the game window handles, so a change on either side
  // fails to compile here.
  static_assert(lzg::GameWindow::kContextInitializedMessage == 0x8103);
  static_assert(lzg::GameWindow::kCookiesReadyMessage == 0x8107);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The report callbacks read this handle each time they fire. It starts null, as before the
    // game window exists.
    std::atomic<HWND> window{nullptr};
    RecordingApp app;
    lzg::PostReportsTo(app, window);
    ASSERT_TRUE(app.on_context_initialized);
    ASSERT_TRUE(app.on_cookie_store_settled);
    MSG msg;
    c.fire(app);  // no window yet: nothing, no failure
    // Peeking with an HWND of -1 retrieves only messages posted to the thread itself. A report
    // with no window must not fall back to the thread queue.
    EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) << "posted to the thread";

    // A message-only window of the STATIC class on this thread, so its posted messages can be
    // peeked here.
    HWND w = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    window = w;
    c.fire(app);
    // Exactly the case's message, with both parameters zero.
    ASSERT_TRUE(PeekMessageW(&msg, w, c.message, c.message, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_FALSE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE)) << "more than the one report";
    DestroyWindow(w);
    // window still holds the destroyed handle. The post fails, and nothing lands in the window's
    // queue or the thread's queue.
    c.fire(app);  // a stale handle posts nothing
    EXPECT_FALSE(PeekMessageW(&msg, w, c.message, c.message, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) << "posted to the thread";
  }
}

// --- Settings record --------------------------------------------------------------------

// Every field of the record: the fixed values, and texts that are views of the object's own strings.
TEST(SettingsRecord, EveryFieldFixedOrAViewOfTheObjectsOwnText) {
  // The record's size is pinned so any change to its fields breaks the build here, before the
  // field lists below go out of date.
  static_assert(sizeof(cef_settings_t) == 204, "a field was added to or removed from the record");
  TempDir tmp;
  MakeEngineFolder(tmp.Path());
  RecordingApp app;
  PointAt(app, tmp.Path());
  app.SetCache(L"C:/t/lzgmin/cache2406");
  app.SetUserDataPath(L"C:/a/lzgmin/UserData");
  app.SetCookies(L"C:/a/lzgmin/cookies");
  app.SetLocale(L"zh-CN");
  app.SetAcceptLanguageList(L"en-US");
  app.InitializeSettings();
  const cef_settings_t& s = app.SettingsRecord();

  // The size stays the record's own size after the fill.
  EXPECT_EQ(s.size, 204u);
  // The fixed values are: no sandbox, the multi-threaded message loop, and logging turned off.
  // Checking the numeric value too catches a renumbered constant.
  EXPECT_EQ(s.no_sandbox, 1);
  EXPECT_EQ(s.multi_threaded_message_loop, 1);
  EXPECT_EQ(s.log_severity, LOGSEVERITY_DISABLE);
  EXPECT_EQ(s.log_severity, 99);
  // long long holds each of these integer fields, and every one must stay 0 after the fill.
  struct Int {
    const char* field;
    long long value;
  } ints[] = {{"external_message_pump", s.external_message_pump},
              {"windowless_rendering_enabled", s.windowless_rendering_enabled},
              {"command_line_args_disabled", s.command_line_args_disabled},
              {"persist_session_cookies", s.persist_session_cookies},
              {"persist_user_preferences", s.persist_user_preferences},
              {"pack_loading_disabled", s.pack_loading_disabled},
              {"remote_debugging_port", s.remote_debugging_port},
              {"uncaught_exception_stack_size", s.uncaught_exception_stack_size},
              {"ignore_certificate_errors", s.ignore_certificate_errors},
              {"enable_net_security_expiration", s.enable_net_security_expiration},
              {"background_color", s.background_color}};
  for (auto& i : ints) EXPECT_EQ(i.value, 0) << i.field;

  // Views: the object's string itself, no copy, nothing for the engine to free.
  auto expect_view = [](const char* field, const cef_string_t& value, const wchar_t* text, size_t length) {
    ASSERT_NE(value.str, nullptr) << field;
    if (text) {
      EXPECT_EQ(value.str, text) << field << ": not the object's own text";
    }
    EXPECT_EQ(value.length, length) << field;
    EXPECT_EQ(value.dtor, nullptr) << field;
    EXPECT_EQ(value.str[value.length], L'\0') << field;
  };
  // References to the record's fields and the object's strings, so the pointer comparison works on
  // the live buffers, not on copies.
  struct Text {
    const char* field;
    const cef_string_t& value;
    const std::wstring& owner;
  } texts[] = {
      {"framework_dir_path", s.framework_dir_path, app.FrameworkDirPath()},
      {"cache_path", s.cache_path, app.Cache()},
      {"user_data_path", s.user_data_path, app.UserDataPath()},
      {"resources_dir_path", s.resources_dir_path, app.ResourcesDirPath()},
      {"locales_dir_path", s.locales_dir_path, app.LocalesDirPath()},
      {"locale", s.locale, app.locale()},
      {"accept_language_list", s.accept_language_list, app.accept_language_list()},
  };
  for (const Text& t : texts) {
    // An empty owner would make the pointer check meaningless, so each owner must hold text here.
    EXPECT_FALSE(t.owner.empty()) << t.field;
    expect_view(t.field, t.value, t.owner.c_str(), t.owner.size());
  }
  EXPECT_EQ(lzg::CefToWString(&s.framework_dir_path), tmp.Path() + L"\\cef");
  EXPECT_EQ(lzg::CefToWString(&s.resources_dir_path), tmp.Path() + L"\\cef");
  EXPECT_EQ(lzg::CefToWString(&s.locales_dir_path), tmp.Path() + L"\\cef\\locales");
  EXPECT_EQ(lzg::CefToWString(&s.cache_path), L"C:/t/lzgmin/cache2406");
  EXPECT_EQ(lzg::CefToWString(&s.user_data_path), L"C:/a/lzgmin/UserData");
  EXPECT_EQ(lzg::CefToWString(&s.locale), L"zh-CN");
  EXPECT_EQ(lzg::CefToWString(&s.accept_language_list), L"en-US");

  // No sub-process path and nothing of the engine's own: empty texts.
  struct Empty {
    const char* field;
    const cef_string_t& value;
  } empties[] = {{"browser_subprocess_path", s.browser_subprocess_path},
                 {"user_agent", s.user_agent},
                 {"product_version", s.product_version},
                 {"log_file", s.log_file},
                 {"javascript_flags", s.javascript_flags}};
  // text is null, so the pointer check is skipped. Each field must still be a non-null,
  // zero-length, terminated view.
  for (const Empty& e : empties) expect_view(e.field, e.value, nullptr, 0);

  // What the launch changes reaches the record on the next fill.
  app.SetLocale(L"en-GB");
  // s refers to the object's record, so the second fill shows up through the same reference.
  app.SetCache(L"C:/t/lzgmin/cache2407");
  app.SetUserDataPath(L"");
  app.InitializeSettings();
  EXPECT_EQ(lzg::CefToWString(&s.locale), L"en-GB");
  // The cache view now points at the new string's buffer, not the buffer from the first fill.
  EXPECT_EQ(s.cache_path.str, app.Cache().c_str());
  EXPECT_EQ(lzg::CefToWString(&s.cache_path), L"C:/t/lzgmin/cache2407");
  // An empty user-data path gives an empty view rather than a null pointer.
  expect_view("user_data_path emptied", s.user_data_path, nullptr, 0);
  EXPECT_EQ(s.no_sandbox, 1);
}

// --- Start-up against the engine's entry points ----------------------------------------------

// Each role hands the engine one app handler of its own; only the browser process goes on to start the engine,
// with the object's own settings record, and only its handler carries a browser-process handler.
TEST(StartUp, EachRoleHandsTheEngineItsAppHandler) {
  // The number of live bridged objects before the cases. Every reference taken in the loop must be
  // given back by its end.
  const long live = lzg::LiveBridgedObjects();
  TempDir tmp;
  MakeCheckedEngineFolder(tmp.Path());
  // Cases: a started browser; a browser whose cef_initialize returns 0 and ends in
  // kErrorInitializingLibrary; a renderer that ends with exit code 3 and never initialises; and a
  // kOther role that starts nothing even though the execute fake answered -1.
  struct Case {
    const char* what;
    const wchar_t* cmd;
    int execute_result, initialize_result;
    bool started;
    size_t initialized;
    int exit_code;
    std::vector<std::wstring> switches;  // what the engine's command line gets through the handler
  } cases[] = {
      {"browser", kBrowserCmd, -1, 1, true, 1, 0,
       {L"--enable-media-stream=1", L"--enable-speech-input=1", L"--site-per-process"}},
      {"browser, the engine does not start", kBrowserCmd, -1, 0, false, 1, 0,
       {L"--enable-media-stream=1", L"--enable-speech-input=1", L"--site-per-process"}},
      {"renderer ending with its role's code", kRendererCmd, 3, 1, false, 0, 3, {}},
      // A role the engine does not see: the object keeps the role it read and starts nothing.
      {"a role only the client reads", L"lzgmin.exe \"C:\\dir\\\" --type=utility", -1, 1, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scope per case, so each case starts with no recorded calls and a restored table.
    FakeStartupScope scope;
    scope.fake.execute_result = c.execute_result;
    scope.fake.initialize_result = c.initialize_result;
    {
      PreloadedApp app(c.cmd);
      PointAt(app, tmp.Path());
      // These three settings match what the launch step sets (GPU on, Flash off, a cache path).
      // The expected browser switch list is what the handler then appends with the remaining
      // defaults.
      app.SetEnableGpu(true);
      app.SetFlashEnabled(false);
      app.SetCache(L"C:/cache");
      EXPECT_EQ(app.StartMainProcess(), c.started);
      EXPECT_TRUE(app.messages.empty());
      EXPECT_EQ(app.loads, 1);
      EXPECT_EQ(app.SubProcessExitCode(), c.exit_code);
      // In each case cef_execute_process is called exactly once, before anything else.
      ASSERT_EQ(scope.fake.executed.size(), 1u);
      ASSERT_EQ(scope.fake.initialized.size(), c.initialized);
      cef_app_t* handed = scope.fake.executed[0];
      if (c.initialized) {
        EXPECT_EQ(scope.fake.initialized[0], handed) << "two app handlers";
        EXPECT_EQ(scope.fake.settings, &app.SettingsRecord()) << "not the object's own record";
        // Seeing 1 at the moment of the start proves InitializeSettings ran before cef_initialize
        // was called.
        EXPECT_EQ(scope.fake.no_sandbox_at_initialize, 1) << "the record was not filled before the start";
        EXPECT_EQ(app.Status(), c.started ? AppStatus::kInitialized : AppStatus::kErrorInitializingLibrary);
      }
      // A non-browser role returns null. A browser returns a new reference, which the test
      // releases so the live count balances.
      cef_browser_process_handler_t* bph = handed->get_browser_process_handler(handed);
      EXPECT_EQ(bph != nullptr, app.GetProcessType() == ProcessType::kBrowser);
      if (bph) bph->base.release(&bph->base);

      // An empty process type is offered; only a browser-process handler appends switches for it.
      auto line = lzg::MakeRef<FakeCommandLine>();
      const std::wstring empty_type;
      cef_string_t no_type = lzg::CefStringView(empty_type);
      handed->on_before_command_line_processing(handed, &no_type, line->ToCef());
      EXPECT_EQ(line->switches, c.switches);
      // Once a start has been attempted, a second call returns false and reaches no entry point
      // again.
      if (c.initialized) {
        EXPECT_FALSE(app.StartMainProcess()) << "a second start";
        EXPECT_EQ(scope.fake.executed.size(), 1u);
      }
    }
    // The library was never bound by the object's own load: its teardown calls no cef_shutdown.
    EXPECT_EQ(scope.fake.shutdowns, 0);
  }
  EXPECT_EQ(lzg::LiveBridgedObjects(), live) << "a reference was kept or released too often";
}

// --- The app handler the object hands the engine -------------------------------------------------

// Reaches the app handler as the engine does: the object starts against the fake entry points (its library taken
// as loaded) in a folder that passes the file checks, and the handler is the one it handed over.
class AppHandlers : public ::testing::Test {
 protected:
  // The live count is taken before anything is handed out. The folder gets the fake library so the
  // version and machine checks pass.
  void SetUp() override {
    live_ = lzg::LiveBridgedObjects();
    MakeCheckedEngineFolder(folder_.Path());
  }
  // The engine's references are given back before the count is compared, so the handlers have been
  // freed by then.
  void TearDown() override {
    startup_.fake.ReleaseApps();
    EXPECT_EQ(lzg::LiveBridgedObjects(), live_) << "a reference was kept or released too often";
  }
  // The engine keeps its reference to the handler until the test ends.
  cef_app_t* Start(PreloadedApp& app) {
    // -1 lets a browser go on to cef_initialize. 0 makes a sub-process return from execute with
    // exit code 0.
    startup_.fake.execute_result = app.GetProcessType() == ProcessType::kBrowser ? -1 : 0;
    const size_t before = startup_.fake.executed.size();
    PointAt(app, folder_.Path());
    app.StartMainProcess();
    // Without exactly one new hand-over there is no handler to test. Returning null lets each
    // test's ASSERT_NE stop it.
    if (startup_.fake.executed.size() != before + 1) {
      ADD_FAILURE() << "no app handler handed to the engine";
      return nullptr;
    }
    return startup_.fake.executed.back();
  }

  // Members are destroyed in reverse order: startup_ first, which releases apps and clears
  // g_startup, then the folder.
  TempDir folder_;
  FakeStartupScope startup_;
  long live_ = 0;
};
using Switches = AppHandlers;
using Handlers = AppHandlers;

// Switches are appended only when the object is the browser and the offered type is null or empty.
// A browser offered "renderer" appends nothing, and a sub-process object appends nothing even with
// an empty type.
TEST_F(Switches, OnlyTheBrowserProcessWithAnEmptyType) {
  struct Case {
    const wchar_t* cmd;
    const wchar_t* offeredType;  // null: the engine passes no type at all
    std::vector<std::wstring> expected;
  } cases[] = {
      {kBrowserCmd, nullptr, {L"--enable-media-stream=1", L"--enable-speech-input=1", L"--site-per-process"}},
      {kBrowserCmd, L"", {L"--enable-media-stream=1", L"--enable-speech-input=1", L"--site-per-process"}},
      {kBrowserCmd, L"renderer", {}},
      {kRendererCmd, L"", {}},
      {L"lzgmin.exe --type=gpu-process", nullptr, {}},
  };
  for (const Case& c : cases) {
    PreloadedApp app(c.cmd);
    app.SetEnableGpu(true);
    app.SetFlashEnabled(false);
    app.SetCache(L"C:/cache");
    cef_app_t* a = Start(app);
    ASSERT_NE(a, nullptr) << testutil::ToUtf8(c.cmd);
    auto line = lzg::MakeRef<FakeCommandLine>();
    // typeText has to outlive the view made from it for the call below.
    std::wstring typeText = c.offeredType ? c.offeredType : L"";
    cef_string_t type = lzg::CefStringView(typeText);
    a->on_before_command_line_processing(a, c.offeredType ? &type : nullptr, line->ToCef());
    EXPECT_EQ(line->switches, c.expected) << testutil::ToUtf8(c.cmd);
    // HasOneRef shows the handler released whatever references it took on the command line,
    // leaving only the test's own.
    EXPECT_TRUE(line->HasOneRef()) << "the command line's reference was not released";
    // A null type and a null command line must both be tolerated.
    a->on_before_command_line_processing(a, nullptr, nullptr);  // no command line: nothing, no failure
  }
}

TEST_F(Handlers, BrowserProcessHandlerOnlyInTheMainProcess) {
  {
    PreloadedApp app;  // nothing assigned: the browser process has its handler all the same
    cef_app_t* a = Start(app);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(app.GlobalContextInitialized());
    // The size fields match the struct sizes, so the engine can tell which version of each struct
    // it was given.
    EXPECT_EQ(a->base.size, sizeof(cef_app_t));
    cef_browser_process_handler_t* bph = a->get_browser_process_handler(a);
    ASSERT_NE(bph, nullptr);
    EXPECT_EQ(bph->base.size, sizeof(cef_browser_process_handler_t));
    // The same pointer comes back on each call, but each call adds a reference, hence the two
    // releases.
    EXPECT_EQ(a->get_browser_process_handler(a), bph);  // the same object each time, a new reference
    bph->base.release(&bph->base);
    // Nothing else is answered: the members stay empty and the engine keeps its defaults (no resource bundle,
    // render-process or print handler, no custom scheme).
    EXPECT_EQ(a->get_resource_bundle_handler, nullptr);
    EXPECT_EQ(a->get_render_process_handler, nullptr);
    EXPECT_EQ(a->on_register_custom_schemes, nullptr);
    EXPECT_EQ(bph->get_print_handler, nullptr);
    EXPECT_EQ(bph->on_render_process_thread_created, nullptr);
    EXPECT_EQ(bph->on_schedule_message_pump_work, nullptr);
    bph->base.release(&bph->base);
  }
  {
    PreloadedApp app(kRendererCmd);
    // The callback is set, but a renderer gets no browser-process handler. It counts as
    // context-ready from construction on.
    app.on_context_initialized = [] {};
    cef_app_t* a = Start(app);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_browser_process_handler(a), nullptr);
    EXPECT_TRUE(app.GlobalContextInitialized());
  }
}

// Started() counts initialiser threads started so far. With no cookie path set, handling the
// context must not start one.
TEST_F(Handlers, ContextInitialisedMarksReadyThenCallsTheProgram) {
  const long started = CookieStoreInitializer::Started();
  PreloadedApp app;
  int calls = 0;
  bool readyDuringCall = false;
  // Reading the flag inside the callback proves the ready flag is set before the program's
  // callback runs.
  app.on_context_initialized = [&] {
    ++calls;
    readyDuringCall = app.GlobalContextInitialized();
  };
  cef_app_t* a = Start(app);
  ASSERT_NE(a, nullptr);
  cef_browser_process_handler_t* bph = a->get_browser_process_handler(a);
  ASSERT_NE(bph, nullptr);
  EXPECT_FALSE(app.GlobalContextInitialized());
  bph->on_context_initialized(bph);
  EXPECT_TRUE(app.GlobalContextInitialized());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(readyDuringCall);
  // With no cookies path, the initialiser counter must not move.
  EXPECT_EQ(CookieStoreInitializer::Started(), started) << "no cookie path, yet a thread started";
  bph->base.release(&bph->base);
}

// The launch names the profile on every sub-process through this callback.
TEST_F(Handlers, ChildProcessLaunchHandsTheProgramTheCommandLine) {
  PreloadedApp app;
  std::vector<cef_command_line_t*> seen;
  app.on_before_child_process_launch = [&](cef_command_line_t* line) { seen.push_back(line); };
  cef_app_t* a = Start(app);
  ASSERT_NE(a, nullptr);
  cef_browser_process_handler_t* bph = a->get_browser_process_handler(a);
  ASSERT_NE(bph, nullptr);
  auto line = lzg::MakeRef<FakeCommandLine>();
  bph->on_before_child_process_launch(bph, line->ToCef());
  ASSERT_EQ(seen.size(), 1u);
  // The program receives the engine's own struct pointer, not a wrapper.
  EXPECT_EQ(seen[0], line->CefPtr());
  EXPECT_TRUE(line->HasOneRef()) << "the command line's reference was not released";
  bph->base.release(&bph->base);
}

// The failure text carries non-ASCII characters, so the report has to arrive converted intact in
// the wide debugger output.
TEST_F(Handlers, FailuresAreReportedWithTheOperationName) {
  DebugOutputCapture capture;
  PreloadedApp app;
  app.on_context_initialized = [] { throw std::runtime_error("页面 broke"); };
  cef_app_t* a = Start(app);
  ASSERT_NE(a, nullptr);
  cef_browser_process_handler_t* bph = a->get_browser_process_handler(a);
  ASSERT_NE(bph, nullptr);
  // The handler catches the exception and writes "operation error : message" instead of letting it
  // unwind into the engine.
  bph->on_context_initialized(bph);  // must not throw into the engine
  bph->base.release(&bph->base);
  EXPECT_NE(capture.text().find(L"BrowserProcessHandler.OnContextInitialized error : 页面 broke"),
            std::wstring::npos)
      << testutil::ToUtf8(capture.text());
}

// --- Cookie initialiser ---------------------------------------------------------------------

class CookieInitializer : public ::testing::Test {
 protected:
  // The live count is taken before the manager is made, so TearDown must release the manager for
  // the count to balance.
  void SetUp() override {
    g_fake = &fake;
    lzg::g_cef.cef_waitable_event_create = &FakeEventCreate;
    lzg::g_cef.cef_cookie_manager_get_global_manager = &FakeGetGlobalManager;
    live = lzg::LiveBridgedObjects();
    fake.manager = new FakeCookieManager();
  }
  void TearDown() override {
    // Waits up to 8000 ms for every initialiser thread to end before the fakes it might still use
    // are freed. The give-up path alone takes 5000 ms.
    ASSERT_TRUE(testutil::WaitUntil([] { return CookieStoreInitializer::Running() == 0; }, 8000));
    // The held callback and the extra event reference from FakeEventCreate are given back here.
    if (fake.heldCallback) fake.heldCallback->base.release(&fake.heldCallback->base);
    if (fake.lastEvent) fake.lastEvent->Release();
    fake.manager->Release();
    g_fake = nullptr;
    EXPECT_EQ(lzg::LiveBridgedObjects(), live) << "a reference was kept or released too often";
  }
  // table is declared first, so g_cef is restored after the other members go, once TearDown has
  // finished.
  CefTableScope table;
  FakeCookieEngine fake;
  long live = 0;
};

TEST_F(CookieInitializer, AppliesTheDirectoryWhenStorageIsReady) {
  RecordingApp app;
  app.SetCookies(L"C:/Users/p/AppData/Roaming/lzgmin/cookies");
  std::atomic<int> notices{0}, pathSetAtNotice{-1};
  app.on_cookie_store_settled = [&] {
    pathSetAtNotice = fake.manager->storageCalls.load();
    notices++;
  };
  EXPECT_FALSE(app.CookieStoreSettled());
  // Called directly: with a cookies path set, it starts the initialiser thread and returns.
  app.OnContextInitialized();
  ASSERT_TRUE(testutil::WaitUntil([&] { return fake.manager->storageCalls.load() == 1; }, 3000));
  EXPECT_EQ(fake.manager->storagePath, L"C:/Users/p/AppData/Roaming/lzgmin/cookies");
  // The path is set with persist 0 and without a completion callback.
  EXPECT_EQ(fake.manager->storagePersist, 0);
  EXPECT_FALSE(fake.manager->storageCallback);
  // Settled only once the path is set, and told once.
  ASSERT_TRUE(testutil::WaitUntil([&] { return notices.load() == 1; }, 3000));
  // The notice came after SetStoragePath: the store counts as settled only once its path is
  // applied.
  EXPECT_EQ(pathSetAtNotice.load(), 1);
  EXPECT_TRUE(app.CookieStoreSettled());
}

// With no cookies path the store counts as settled from the start. No notice is sent and the
// global manager is never asked for.
TEST_F(CookieInitializer, NothingToPointMeansSettledAtOnceWithoutANotice) {
  RecordingApp app;
  int notices = 0;
  app.on_cookie_store_settled = [&] { notices++; };
  EXPECT_TRUE(app.CookieStoreSettled());
  app.OnContextInitialized();
  EXPECT_TRUE(app.CookieStoreSettled());
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(fake.getManagerCalls.load(), 0);
}

// With ready false the completion never fires. The thread waits 5000 ms on the event, gives up
// without setting a path, and still marks the store settled.
TEST_F(CookieInitializer, GivesUpAfterFiveSecondsWithoutBlocking) {
  fake.ready = false;
  RecordingApp app;
  app.SetCookies(L"C:/cookies");
  std::atomic<DWORD> settledAt{0};
  app.on_cookie_store_settled = [&] { settledAt = GetTickCount(); };
  const long running = CookieStoreInitializer::Running();
  DWORD t0 = GetTickCount();
  app.OnContextInitialized();
  // The context callback must hand the wait to the thread and return well within a second.
  EXPECT_LT(GetTickCount() - t0, 1000u) << "the context callback waited for the cookie store";
  ASSERT_TRUE(testutil::WaitUntil([&] { return fake.getManagerCalls.load() == 1; }, 3000));
  // While the thread waits, it is counted as running.
  EXPECT_EQ(CookieStoreInitializer::Running(), running + 1);
  EXPECT_FALSE(app.CookieStoreSettled()) << "settled while the store was still awaited";
  ASSERT_TRUE(testutil::WaitUntil([] { return CookieStoreInitializer::Running() == 0; }, 7000));
  DWORD took = GetTickCount() - t0;
  // 4900 rather than 5000 leaves room for GetTickCount advancing in steps of the system timer.
  EXPECT_GE(took, 4900u);
  EXPECT_EQ(fake.lastEvent->waitedMs.load(), 5000);
  EXPECT_EQ(fake.manager->storageCalls.load(), 0);
  // Giving up settles it too: the game page need not wait any longer.
  EXPECT_TRUE(app.CookieStoreSettled());
  ASSERT_NE(settledAt.load(), 0u);
  EXPECT_GE(settledAt.load() - t0, 4900u);
}

// The manager is taken away first, so the fake returns null. Start is called directly with a path
// and false, and returns true once its thread is started.
TEST_F(CookieInitializer, NoManagerMeansNothingIsSet) {
  fake.manager->Release();
  fake.manager = nullptr;
  RecordingApp app;
  app.SetCookies(L"C:/cookies");
  EXPECT_TRUE(CookieStoreInitializer::Start(L"C:/cookies", false));
  ASSERT_TRUE(testutil::WaitUntil([] { return CookieStoreInitializer::Running() == 0; }, 3000));
  // A fresh manager is made only because TearDown releases fake.manager without checking it.
  fake.manager = new FakeCookieManager();  // for TearDown's bookkeeping
  EXPECT_EQ(fake.getManagerCalls.load(), 1);
}

// With no event-create entry point, the initialiser thread writes an Execute error and ends. Start
// still reports that it started.
TEST(CookieInitializerWithoutEngine, ReportsAndEnds) {
  CefTableScope table;
  lzg::g_cef.cef_waitable_event_create = nullptr;
  DebugOutputCapture capture;
  EXPECT_TRUE(CookieStoreInitializer::Start(L"C:/cookies", false));
  ASSERT_TRUE(testutil::WaitUntil([] { return CookieStoreInitializer::Running() == 0; }, 3000));
  EXPECT_NE(capture.text().find(L"CookieStoreInitializer.Execute error : "), std::wstring::npos);
}

// --- File checks and their messages ----------------------------------------------------------

TEST(FileChecks, MissingFilesListedInOneMessageInOrder) {
  // The message lists framework files first, then resources, then locales, whatever order the
  // files were removed in.
  struct Case {
    const char* what;
    std::vector<std::wstring> remove;      // relative to the root
    std::vector<std::wstring> listed;      // relative to the root, in message order
  } cases[] = {
      {"locale only", {L"cef\\locales\\zh-CN.pak"}, {L"cef\\locales\\zh-CN.pak"}},
      {"one per directory",
       {L"cef\\locales\\zh-CN.pak", L"cef\\cef.pak", L"cef\\swiftshader\\libGLESv2.dll", L"cef\\chrome_elf.dll"},
       {L"cef\\chrome_elf.dll", L"cef\\swiftshader\\libGLESv2.dll", L"cef\\cef.pak", L"cef\\locales\\zh-CN.pak"}},
      {"devtools and extensions", {L"cef\\devtools_resources.pak", L"cef\\cef_extensions.pak"},
       {L"cef\\cef_extensions.pak", L"cef\\devtools_resources.pak"}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    MakeEngineFolder(tmp.Path());
    // Each case starts from a complete folder and removes only its own files.
    for (auto& r : c.remove) std::filesystem::remove(tmp / r);
    RecordingApp app;
    PointAt(app, tmp.Path());
    EXPECT_FALSE(app.StartMainProcess()) << c.what;
    std::wstring list;
    // The paths are joined with \r\n, with no delimiter after the last one.
    for (auto& l : c.listed) list += (list.empty() ? L"" : L"\r\n") + (tmp / l);
    ASSERT_EQ(app.messages.size(), 1u) << c.what;
    EXPECT_EQ(app.messages[0], L"CEF3 binaries missing !\r\n\r\nThe missing files are :\r\n" + list) << c.what;
    EXPECT_EQ(app.Status(), AppStatus::kErrorMissingFiles);
    EXPECT_EQ(app.LibHandle(), nullptr);
    // After a failed start, a second call shows no second message.
    EXPECT_FALSE(app.StartMainProcess()) << "a second start";
    EXPECT_EQ(app.messages.size(), 1u);
  }
}

// With no framework folder, the checks look for bare names relative to the current directory.
// icudtl.dat placed there is therefore left out of the list.
TEST(FileChecks, NoEngineFolderLooksInTheCurrentDirectory) {
  TempDir tmp;
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  // The current directory is put back right after the start, before any ASSERT could end the test
  // with it still changed.
  ASSERT_TRUE(SetCurrentDirectoryW(tmp.Path().c_str()));
  WriteFile(tmp / L"icudtl.dat");  // found by its bare name
  RecordingApp app;
  // The missing root clears every path PointAt sets.
  PointAt(app, tmp.Path() + L"\\missing");
  EXPECT_TRUE(app.FrameworkDirPath().empty());
  EXPECT_FALSE(app.StartMainProcess());
  SetCurrentDirectoryW(saved);

  std::wstring expected = L"CEF3 binaries missing !\r\n\r\nThe missing files are :";
  for (auto& n : lzg::FrameworkFileNames()) {
    if (n != L"icudtl.dat") expected += L"\r\n" + n;
  }
  for (auto& n : lzg::ResourceFileNames(false, true)) expected += L"\r\n" + n;
  // The locale is listed under its locales subfolder even without a locales path.
  expected += L"\r\nlocales\\zh-CN.pak";
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0], expected);
  EXPECT_EQ(app.Status(), AppStatus::kErrorMissingFiles);
}

// The setter kept the folder while it existed. Once it is removed, each required name counts as
// missing, in the order the comma list gives them.
TEST(FileChecks, FolderRemovedAfterSettingCountsEveryName) {
  TempDir tmp;
  MakeEngineFolder(tmp.Path());
  RecordingApp app;
  PointAt(app, tmp.Path());
  std::filesystem::remove_all(tmp / L"cef\\locales");
  app.SetLocalesRequired(L"zh-CN,en-US");
  EXPECT_FALSE(app.CheckLocales());
  EXPECT_EQ(app.MissingLibFiles(), L"\r\n" + (tmp / L"cef\\locales\\zh-CN.pak") + L"\r\n" +
                                       (tmp / L"cef\\locales\\en-US.pak") + L"\r\n");
  // Removing the locales folder does not affect the DLL and resource checks.
  EXPECT_TRUE(app.CheckDlls());
  EXPECT_TRUE(app.CheckResources());
}

// The test executable reads as version 3.25.1027.4 and the fake library as 74.1.19.0.
TEST(FileChecks, VersionAndMachine) {
  const std::wstring exeDir = lzg::ExeDirectory();
  const std::wstring fakeLib = exeDir + L"test_engine_fake_libcef.dll";
  ASSERT_TRUE(lzg::FileExists(fakeLib));
  EXPECT_EQ(lzg::GetDLLVersion(testutil::SelfPath()), (lzg::FileVersion{3, 25, 1027, 4}));
  EXPECT_EQ(lzg::GetDLLVersion(fakeLib), (lzg::FileVersion{74, 1, 19, 0}));
  // 0x014C is IMAGE_FILE_MACHINE_I386, so the test binary is a 32-bit x86 image.
  EXPECT_EQ(lzg::GetDLLHeaderMachine(testutil::SelfPath()), std::optional<uint16_t>(0x014C));

  // A different version adds the expected and found versions to the message. A text placeholder
  // without a version resource gives only the base message. Both end in kErrorDllVersion with
  // nothing loaded.
  struct Case {
    const char* what;
    std::wstring source;  // copied as libcef.dll; empty: a text placeholder
    std::wstring message;
  } cases[] = {
      {"other version", testutil::SelfPath(),
       lzg::UnsupportedVersionMessage(std::nullopt) +
           L"\r\n\r\nExpected libcef.dll version : 74.1.19.0\r\nFound libcef.dll version : 3.25.1027.4"},
      {"no version resource", L"", lzg::UnsupportedVersionMessage(std::nullopt)},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    MakeEngineFolder(tmp.Path());
    if (!c.source.empty()) {
      std::filesystem::copy_file(c.source, tmp / L"cef\\libcef.dll", std::filesystem::copy_options::overwrite_existing);
    }
    RecordingApp app;
    PointAt(app, tmp.Path());
    EXPECT_FALSE(app.StartMainProcess());
    ASSERT_EQ(app.messages.size(), 1u) << c.what;
    EXPECT_EQ(app.messages[0], c.message) << c.what;
    EXPECT_EQ(app.Status(), AppStatus::kErrorDllVersion);
    EXPECT_EQ(app.LibHandle(), nullptr) << "loaded although the version is wrong";
  }
}

// The version is read from a mapping of the file that is gone again afterwards: the file can be replaced or
// removed right after the check (an update of the engine's files, the package check's copies), and reading it
// twice gives the same answer.
TEST(FileChecks, VersionReadLeavesTheFileFree) {
  // The copy is read twice, for both version and debug flag, and must not be loaded into the
  // process.
  TempDir tmp;
  const std::wstring library = tmp / L"libcef.dll";
  std::filesystem::copy_file(lzg::ExeDirectory() + L"test_engine_fake_libcef.dll", library);
  for (int read = 0; read < 2; ++read) {
    EXPECT_EQ(lzg::GetDLLVersion(library), (lzg::FileVersion{74, 1, 19, 0})) << "read " << read;
    EXPECT_EQ(lzg::IsDebugBuild(library), std::optional<bool>(false)) << "read " << read;
  }
  EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr) << "the library was loaded, not read as data";
  // DeleteFileW succeeds only if no mapping or open handle to the file remains.
  EXPECT_TRUE(DeleteFileW(library.c_str())) << "still mapped, error " << GetLastError();
  // Once the file is gone, the version read gives nullopt.
  EXPECT_EQ(lzg::GetDLLVersion(library), std::nullopt);
}

TEST(FileChecks, DebugBuildFromTheVersionResourcesFlags) {
  // A library of the engine's version (this test's own file holds the signature's bytes in its code too).
  const std::wstring library = lzg::ExeDirectory() + L"test_engine_fake_libcef.dll";
  std::string image;
  ASSERT_TRUE(testutil::ReadBytes(library, image));
  const std::string signature("\xBD\x04\xEF\xFE", 4);  // VS_FIXEDFILEINFO's
  // The signature must occur exactly once, so the patches below land in the library's own
  // VS_FIXEDFILEINFO.
  const size_t fixed = image.find(signature);
  ASSERT_NE(fixed, std::string::npos);
  ASSERT_EQ(image.find(signature, fixed + 1), std::string::npos);
  // Debug counts only when VS_FF_DEBUG is set in the flags and is also valid in the mask. 0x3E
  // lacks bit 0, which is VS_FF_DEBUG.
  struct Case {
    const char* what;
    uint32_t mask, flags;  // dwFileFlagsMask, dwFileFlags
    std::optional<bool> debug;
  } cases[] = {
      {"no flag", 0x3F, 0, false},
      {"debug", 0x3F, VS_FF_DEBUG, true},
      {"debug among others", 0x3F, VS_FF_DEBUG | VS_FF_PRERELEASE | VS_FF_PATCHED, true},
      {"prerelease only", 0x3F, VS_FF_PRERELEASE, false},
      {"debug, but the mask says the flag is not valid", 0x3E, VS_FF_DEBUG, false},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    std::string patched = image;
    // Offsets 24 and 28 from the signature are dwFileFlagsMask and dwFileFlags. The raw bytes of
    // each uint32 are written in the host's little-endian order.
    patched.replace(fixed + 24, 4, reinterpret_cast<const char*>(&c.mask), 4);
    patched.replace(fixed + 28, 4, reinterpret_cast<const char*>(&c.flags), 4);
    WriteFile(tmp / L"libcef.dll", patched);
    EXPECT_EQ(lzg::IsDebugBuild(tmp / L"libcef.dll"), c.debug) << c.what;
  }
  // The unpatched fake and the test executable both read as release builds.
  EXPECT_EQ(lzg::IsDebugBuild(library), std::optional<bool>(false));
  EXPECT_EQ(lzg::IsDebugBuild(testutil::SelfPath()), std::optional<bool>(false));
  WriteFile(tmp / L"text.dll", "no library");
  // A file without a version resource and a file that does not exist both give nullopt.
  EXPECT_EQ(lzg::IsDebugBuild(tmp / L"text.dll"), std::nullopt);
  EXPECT_EQ(lzg::IsDebugBuild(tmp / L"none.dll"), std::nullopt);
}

TEST(PeReader, CraftedFiles) {
  TempDir tmp;
  std::string dos(64, '\0');
  dos[0] = 'M';
  dos[1] = 'Z';
  // e_lfanew at offset 60 holds 64, so the NT headers start right after the 64-byte DOS header.
  dos[60] = 64;
  // 248 bytes are the PE signature (4), the file header (20) and the 32-bit optional header (224).
  std::string pe(248, '\0');
  pe.replace(0, 4, std::string("PE\0\0", 4));
  // The machine field at bytes 4 and 5, little-endian, reads 0x8664.
  pe[4] = '\x64';
  pe[5] = '\x86';
  // Only the complete, signed header gives a machine. A header cut to 200 bytes, a DOS header
  // alone, a file shorter than a DOS header, a missing "PE" signature and an empty file all give
  // nullopt.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<uint16_t> expected;
  } cases[] = {
      {"x64", dos + pe, 0x8664},
      {"header cut short", dos + pe.substr(0, 200), std::nullopt},
      {"dos header only", dos, std::nullopt},
      {"short file", "MZ", std::nullopt},
      {"no signature", dos + std::string(248, 'Q'), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    WriteFile(tmp / L"f.dll", c.bytes);
    EXPECT_EQ(lzg::GetDLLHeaderMachine(tmp / L"f.dll"), c.expected) << c.what;
  }
  // A file that does not exist gives nullopt for both readers.
  EXPECT_EQ(lzg::GetDLLHeaderMachine(tmp / L"none.dll"), std::nullopt);
  EXPECT_EQ(lzg::GetDLLVersion(tmp / L"none.dll"), std::nullopt);
}

// --- Library loading ---------------------------------------------------------------------------

TEST(Library, LoadFailureShowsTheSystemErrorCode) {
  // The library is loaded directly, skipping the file checks. A missing file fails with 126
  // (ERROR_MOD_NOT_FOUND); text that is not an image fails with 193 (ERROR_BAD_EXE_FORMAT).
  struct Case {
    const char* what;
    std::string content;  // empty: no file at all
    DWORD code;
  } cases[] = {{"no file", "", 126}, {"not a library", "this is not a PE file", 193}};
  for (const Case& c : cases) {
    TempDir tmp;
    std::filesystem::create_directories(tmp / L"cef");
    if (!c.content.empty()) WriteFile(tmp / L"cef\\libcef.dll", c.content);
    RecordingApp app;
    app.SetFrameworkDirPath(tmp / L"cef");
    EXPECT_FALSE(app.LoadEngineLibrary());
    ASSERT_EQ(app.messages.size(), 1u) << c.what;
    EXPECT_EQ(app.messages[0], lzg::LoadErrorMessage(c.code)) << c.what;
    EXPECT_EQ(app.Status(), AppStatus::kErrorLoadingLibrary);
    EXPECT_FALSE(app.LibLoaded());
    EXPECT_EQ(app.LibHandle(), nullptr);
  }
}

// A renderer runs no file checks, so MissingLibFiles stays empty, but it still loads the library.
// 126 shows as 0x0000007E, with eight hex digits.
TEST(Library, SubProcessSkipsFileChecksButNotTheLibrary) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / L"cef");  // no engine file at all
  RecordingApp app(kRendererCmd);
  PointAt(app, tmp.Path());
  EXPECT_FALSE(app.StartMainProcess());
  EXPECT_TRUE(app.MissingLibFiles().empty());
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0], L"Error loading libcef.dll\r\n\r\nError code : 0x0000007E");
  EXPECT_EQ(app.Status(), AppStatus::kErrorLoadingLibrary);
}

TEST(Library, MissingExportKeepsTheLibraryAndBindsNothingOfThatGroup) {
  CefTableScope table;
  // The table is emptied first, so any pointer found set afterwards was bound by this start.
  lzg::g_cef = lzg::CefApi{};
  TempDir tmp;
  MakeCheckedEngineFolder(tmp.Path());
  const std::wstring library = tmp / L"cef\\libcef.dll";
  HMODULE handle = nullptr;
  {
    // Held in a unique_ptr so the object is destroyed at the end of the block, before the module
    // check.
    auto app = std::make_unique<RecordingApp>();
    PointAt(*app, tmp.Path());
    EXPECT_FALSE(app->StartMainProcess());
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], lzg::MissingExportMessage());
    // A missing export is reported under the version status. The handle stays, but neither entry
    // point of the group is bound.
    EXPECT_EQ(app->Status(), AppStatus::kErrorDllVersion);
    handle = app->LibHandle();
    EXPECT_NE(handle, nullptr);
    EXPECT_FALSE(app->LibLoaded());
    EXPECT_FALSE(lzg::CefLibraryBound());
    EXPECT_EQ(lzg::g_cef.cef_initialize, nullptr);
    EXPECT_EQ(lzg::g_cef.cef_shutdown, nullptr);
  }
  // The object never frees the library: engine threads may still run code of it.
  EXPECT_EQ(GetModuleHandleW(library.c_str()), handle) << "the library was freed with the object";
  // The test drops the load reference itself so the file can be removed with the temporary folder.
  FreeLibrary(handle);
}

// --- Diagnostics and teardown --------------------------------------------------------------------

namespace {
std::vector<std::string> g_logged;
// Each call is stored as "file|line|severity|message", so a single string comparison shows every
// argument.
void CEF_EXPORT RecordLog(const char* file, int line, int severity, const char* message) {
  g_logged.push_back(std::string(file) + "|" + std::to_string(line) + "|" + std::to_string(severity) + "|" + message);
}
std::vector<int> g_modal;
void CEF_EXPORT RecordModal(int value) { g_modal.push_back(value); }

// The client's log as it stands (UTF-8).
std::string ClientLog() {
  // Reads the whole client log as raw UTF-8 bytes.
  std::ifstream f(std::filesystem::path(lzg::log::FilePath()), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(Diagnostics, BeforeBindingOnlyTheDebuggerOutputAndTheLog) {
  // The test relies on no library being bound in this process; the fake log and modal-loop entry
  // points must then never be called.
  ASSERT_FALSE(lzg::CefLibraryBound());
  CefTableScope table;
  lzg::g_cef.cef_log = &RecordLog;
  lzg::g_cef.cef_set_osmodal_loop = &RecordModal;
  g_logged.clear();
  g_modal.clear();
  RecordingApp app;
  DebugOutputCapture capture;
  // Before binding, messages go only to the debugger output and the client log, not to cef_log.
  lzg::OutputDebugMessage(L"引擎 starting");
  EXPECT_NE(capture.text().find(L"引擎 starting"), std::wstring::npos) << testutil::ToUtf8(capture.text());
  EXPECT_NE(ClientLog().find(testutil::ToUtf8(L"引擎 starting")), std::string::npos);
  EXPECT_TRUE(g_logged.empty());
  // Without a bound library the modal-loop call reaches nothing.
  app.SetOsmodalLoop(true);
  EXPECT_TRUE(g_modal.empty());
}

// Failures are written, never raised again: a callback's failure stays on our side of the engine.
TEST(Diagnostics, FailuresAreWrittenAndNeverRaisedAgain) {
  // The written form is "operation error : message" followed by a newline.
  DebugOutputCapture capture;
  lzg::ReportFailure(L"BrowserHost.CreateBrowser", L"no parent");
  EXPECT_NE(capture.text().find(L"BrowserHost.CreateBrowser error : no parent\n"), std::wstring::npos)
      << testutil::ToUtf8(capture.text());
  EXPECT_NE(ClientLog().find("BrowserHost.CreateBrowser error : no parent"), std::string::npos);

  bool ran = true;
  // RunGuarded catches the exception and returns false. ran starts true so the assignment is seen.
  EXPECT_NO_THROW(ran = lzg::RunGuarded("Client.OnBeforePopup", [] { throw std::runtime_error("弹窗 failed"); }));
  EXPECT_FALSE(ran);
  EXPECT_NE(capture.text().find(L"Client.OnBeforePopup error : 弹窗 failed"), std::wstring::npos)
      << testutil::ToUtf8(capture.text());
}

// A start-up message goes to the debugger output and the log, then to an "Error" box.
TEST(Diagnostics, ErrorMessageWritesThenShowsABox) {
  DebugOutputCapture capture;
  RecordingApp app;
  enginetest::ErrorBox box;
  // The base call blocks until its box closes, so a second thread finds this process's Error box,
  // waiting up to 20000 ms, and answers it.
  std::thread answer([&box] { box = enginetest::AnswerErrorBox(GetCurrentProcessId(), 20000); });
  app.CallBaseShowErrorMessage(L"CEF3 binaries missing !");  // returns once the box is answered
  answer.join();
  // The base version does not record, so messages stays empty.
  EXPECT_TRUE(app.messages.empty());
  ASSERT_TRUE(box.found) << "no \"Error\" box";
  EXPECT_EQ(box.body, L"CEF3 binaries missing !");
  EXPECT_NE(capture.text().find(L"CEF3 binaries missing !"), std::wstring::npos);
  EXPECT_NE(ClientLog().find("CEF3 binaries missing !"), std::string::npos);
}

// The engine holds the app handler past the object: from the object's teardown on, no callback reaches it.
TEST(Teardown, TheObjectDetachesItsHandlersWhenItGoes) {
  // The live count is taken first so the references handed out in this test must all be given
  // back.
  const long live = lzg::LiveBridgedObjects();
  TempDir tmp;
  MakeCheckedEngineFolder(tmp.Path());
  FakeStartupScope scope;
  int contexts = 0, launches = 0;
  // The object's memory outlives it here, so a callback that still reached it is counted instead of crashing.
  alignas(PreloadedApp) unsigned char storage[sizeof(PreloadedApp)];
  // The object is built with placement new in stack storage. After its explicit destruction the
  // memory stays valid, so a callback that still reached it would change the counts instead of
  // crashing.
  auto* app = new (storage) PreloadedApp();
  PointAt(*app, tmp.Path());
  app->on_context_initialized = [&contexts] { ++contexts; };
  app->on_before_child_process_launch = [&launches](cef_command_line_t*) { ++launches; };
  ASSERT_TRUE(app->StartMainProcess());
  ASSERT_EQ(scope.fake.executed.size(), 1u);
  cef_app_t* handed = scope.fake.executed[0];
  cef_browser_process_handler_t* bph = handed->get_browser_process_handler(handed);
  ASSERT_NE(bph, nullptr);

  auto line = lzg::MakeRef<FakeCommandLine>();
  const std::wstring empty_type;
  cef_string_t no_type = lzg::CefStringView(empty_type);
  // Drives the three callbacks the engine can make on the app handler and the browser-process
  // handler.
  auto call_every_callback = [&] {
    handed->on_before_command_line_processing(handed, &no_type, line->ToCef());
    bph->on_before_child_process_launch(bph, line->ToCef());
    bph->on_context_initialized(bph);
  };
  call_every_callback();  // attached: each reaches the object
  // While attached, the handler appends as many switches as BuildBrowserSwitches gives for the
  // object's options.
  EXPECT_EQ(line->switches.size(), lzg::BuildBrowserSwitches(app->switches()).size());
  EXPECT_FALSE(line->switches.empty());
  EXPECT_EQ(launches, 1);
  EXPECT_EQ(contexts, 1);

  // Only the destructor runs; storage stays allocated.
  app->~PreloadedApp();
  line->switches.clear();
  call_every_callback();
  // After the teardown nothing reaches the object: no switches, counts unchanged, and the command
  // line's references still come back.
  EXPECT_TRUE(line->switches.empty());
  EXPECT_EQ(launches, 1);
  EXPECT_EQ(contexts, 1);
  EXPECT_TRUE(line->HasOneRef()) << "the command line's reference was not released";

  // The test's own references go back first, then the engine's, before the live count is compared.
  bph->base.release(&bph->base);
  line.reset();
  scope.fake.ReleaseApps();
  EXPECT_EQ(lzg::LiveBridgedObjects(), live) << "a reference was kept or released too often";
}
