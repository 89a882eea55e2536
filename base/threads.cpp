/*
 * Keeps the two thread identifiers in atomics, so any thread may read them while another sets
 * them. Both stay zero until recorded.
 */
#include "base/threads.h"

#include <atomic>

namespace lzg {

namespace {

std::atomic<DWORD> g_main{0};
std::atomic<DWORD> g_engine_ui{0};

}  // namespace

namespace threads {

void SetMain() noexcept { g_main = GetCurrentThreadId(); }
DWORD Main() noexcept { return g_main.load(); }
void SetEngineUi(DWORD thread_id) noexcept { g_engine_ui = thread_id; }
DWORD EngineUi() noexcept { return g_engine_ui.load(); }

}  // namespace threads

}  // namespace lzg
