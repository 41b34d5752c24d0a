// The host kit's start of a module whose entry points fail it: a class-info
// table that cannot be had, a class form that cannot be had or is too small
// for the header the host writes, a class object that cannot be allocated
// or made. Each start gives the code, and the module's end releases every
// block and object made, through the module's own destroy for each class
// object made. A library that will not unload stays loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostkit/core/faults.h"
#include "hostkit/core/host.h"
#include "hostkit/core/live_objects.h"
#include "hostkit/core/loader.h"

namespace {

using hostkit::Faults;

constexpr KelResult kFormFailure = 0x8004F001u;
constexpr KelResult kCreateFailure = 0x8004F002u;
constexpr KelResult kInfoFailure = 0x8004F003u;
constexpr KelResult kCannotUnload = 1;

enum class Breakage { ClassInfo, Form, SmallForm, Create };

// The entry points the tests put in place of the library's own.
struct Fakes {
    static Breakage breakage;
    static DllGetClassFormFn realForm;
    static int destroys;
    static KelResult KEL_CALL Info(HostAllocator*, KelClassInfoEntry** table) {
        *table = nullptr;
        return kInfoFailure;
    }
    static KelResult KEL_CALL Form(const KelGuid* classId, std::uint32_t* size, KelClassCreateFn* create,
                                   KelClassDestroyFn* destroy) {
        if (breakage == Breakage::Form) return kFormFailure;
        const KelResult r = realForm(classId, size, create, destroy);
        if (breakage == Breakage::SmallForm) *size = sizeof(void*);
        if (breakage == Breakage::Create) {
            *create = &FailCreate;
            *destroy = &CountDestroy;
        }
        return r;
    }
    static KelResult KEL_CALL FailCreate(IKelUnknown*) { return kCreateFailure; }
    static void KEL_CALL CountDestroy(IKelUnknown*) { ++destroys; }
    static KelResult KEL_CALL NeverUnload() { return kCannotUnload; }
};
Breakage Fakes::breakage = Breakage::Form;
DllGetClassFormFn Fakes::realForm = nullptr;
int Fakes::destroys = 0;

class ModuleStartFailuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        Faults::instance().reset();
        std::string error;
        library_ = hostkit::ModuleLibrary::load(QRB_MODULE_PATH, &error);
        ASSERT_NE(library_, nullptr) << error;
        Fakes::realForm = library_->getClassForm;
        Fakes::destroys = 0;
    }
    void TearDown() override {
        Faults::instance().reset();
        library_.reset();
        EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u) << "objects left after a failed start";
    }
    std::unique_ptr<hostkit::ModuleLibrary> library_;
};

TEST_F(ModuleStartFailuresTest, EachFailureGivesItsCodeAndLeavesNothing) {
    const struct {
        const char* name;
        Breakage breakage;
        const char* failedCall;  // the host call failed instead, when given
        KelResult expected;
        int destroys;
    } cases[] = {
        {"no class-info table", Breakage::ClassInfo, nullptr, kInfoFailure, 0},
        {"no class form", Breakage::Form, nullptr, kFormFailure, 0},
        {"a form too small for the header", Breakage::SmallForm, nullptr, kResBadParameter, 0},
        {"a class object that cannot be made", Breakage::Create, nullptr, kCreateFailure, 1},
        {"no block for the class object", Breakage::SmallForm, "HostAllocator::Alloc", kResOutOfMemory, 0},
    };
    for (const auto& c : cases) {
        hostkit::Host host;
        Fakes::breakage = c.breakage;
        Fakes::destroys = 0;
        library_->getClassForm = c.failedCall != nullptr ? Fakes::realForm : &Fakes::Form;
        const DllGetClassInfoFn realInfo = library_->getClassInfo;
        if (c.breakage == Breakage::ClassInfo) library_->getClassInfo = &Fakes::Info;
        {
            hostkit::LoadedModule module(host, *library_);
            if (c.failedCall != nullptr) {
                // The table is the first block; the first class object the second.
                Faults::instance().failCall(2, hostkit::FaultKind::Fail, hostkit::kResInjected, c.failedCall);
            }
            EXPECT_EQ(module.start(), c.expected) << c.name;
            Faults::instance().reset();
        }
        library_->getClassInfo = realInfo;
        library_->getClassForm = Fakes::realForm;
        EXPECT_EQ(Fakes::destroys, c.destroys) << c.name;
        EXPECT_EQ(host.allocator()->liveBlocks(), 0u) << c.name;
    }
}

TEST_F(ModuleStartFailuresTest, ALibraryThatWillNotUnloadStaysLoaded) {
    const DllCanUnloadNowFn real = library_->canUnloadNow;
    library_->canUnloadNow = &Fakes::NeverUnload;
    EXPECT_FALSE(library_->unload());
    EXPECT_FALSE(library_->unloaded());
    library_->canUnloadNow = real;
    EXPECT_TRUE(library_->unload());
    EXPECT_TRUE(library_->unloaded());
    EXPECT_TRUE(library_->unload()) << "a second unload";
}

}  // namespace
