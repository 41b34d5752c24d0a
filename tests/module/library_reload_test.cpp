// Loading and freeing the module library, again and again as a host that
// frees unused libraries does, must cost the host process nothing: on
// Windows a thread-local-storage index the library's runtime takes at load
// and keeps would run the process out of its few indices after about a
// thousand loads, and the next load aborts.
#include <gtest/gtest.h>

#if defined(_WIN32)

#include <memory>
#include <string>

#include "hostkit/core/live_objects.h"
#include "hostkit/core/loader.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

constexpr int kLoads = 16;

// The lowest free index; TlsAlloc hands out the lowest, so a leak moves it.
DWORD LowestFreeTlsIndex() {
    const DWORD index = TlsAlloc();
    if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
    return index;
}

// One host session: the module loaded, an object made and released, the
// module freed.
void LoadUseAndFree() {
    std::string error;
    std::unique_ptr<hostkit::HostSession> session = hostkit::HostSession::open(QRB_MODULE_PATH, &error);
    ASSERT_NE(session, nullptr) << error;
    KelRef<IKelAgent> agent;
    ASSERT_EQ(session->module().get(kAgentClassId, agent), kResOk);
    agent.reset();
    EXPECT_EQ(session->library().canUnloadNow(), kResOk) << "interface objects still alive";
    EXPECT_EQ(session->host().liveHandles(), 0u) << "memory handles not freed";
    session.reset();
    EXPECT_EQ(GetModuleHandleA(QRB_MODULE_PATH), nullptr) << "the library is still loaded";
    EXPECT_EQ(hostkit::LiveObjects::instance().count(), 0u) << "host objects left alive";
}

TEST(LibraryReload, LoadingAndFreeingTakesNoTlsIndexFromTheProcess) {
    // A first session lets the host kit's own lazy set-up happen.
    LoadUseAndFree();
    const DWORD before = LowestFreeTlsIndex();
    ASSERT_NE(before, TLS_OUT_OF_INDEXES);
    for (int i = 0; i < kLoads && !::testing::Test::HasFailure(); ++i) LoadUseAndFree();
    EXPECT_EQ(LowestFreeTlsIndex(), before) << "TLS indices kept by " << kLoads << " loads of the library";
}

}  // namespace

#endif
