// DllGetInterface finds an interface by class ID and interface ID; the
// interface objects' QueryInterface goes through their class object.
#include <gtest/gtest.h>

#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

using qrbtest::SessionTest;

// This ID and the next belong to no class or interface of the module, so lookups with them have to
// miss.
const KelGuid kUnknownClassId{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
const KelGuid kUnknownIid{0x87654321, 0x9ABC, 0xDEF0, {8, 7, 6, 5, 4, 3, 2, 1}};

// The table of operations of an interface object: objects of one type share it.
const void* OperationsOf(void* object) { return *static_cast<void**>(object); }

// A marker that is compared but never dereferenced. Since it is not null, it tells an output that
// was left alone from one that was set to null.
void* const kUntouched = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5A5A5A50));

// One call of DllGetInterface and its expected answer. The class object handed in and the class ID
// to search for are separate fields because they need not agree: the "unknown class" row passes
// the agent's class object with an ID that matches nothing.
struct LookupCase {
    const char* name;
    const KelGuid* classFilter;  // as passed to DllGetInterface
    const KelGuid* classObjectOf;
    const KelGuid* iid;
    KelResult expected;
    // For a found interface: the class and interface whose object it must be.
    const KelGuid* sameAsClass;
    // Both sameAs fields are null when the row makes no claim about whose object comes back.
    const KelGuid* sameAsIid;
};

// A null class ID and a pointer to the null GUID both mean a search over all classes, and the rows
// for IKelRegister expect the agent's from either. With a class ID given, the search stays within
// that class: the enumerator does not offer IKelRegister, although other classes do.
const LookupCase kLookups[] = {
    {"agent's IKelAgent", &kAgentClassId, &kAgentClassId, &IKelAgent::kIid, kResOk, nullptr, nullptr},
    {"IKelAgent on the decompressor", &kDecompressorClassId, &kDecompressorClassId, &IKelAgent::kIid, kResNoInterface,
     nullptr, nullptr},
    {"IKelAgent on the enumerator", &kFileEnumClassId, &kFileEnumClassId, &IKelAgent::kIid, kResNoInterface, nullptr,
     nullptr},
    {"IKelRegister on the enumerator", &kFileEnumClassId, &kFileEnumClassId, &IKelRegister::kIid, kResNoInterface,
     nullptr, nullptr},
    {"enumerator on the agent", &kAgentClassId, &kAgentClassId, &IKelPlSupportFileEnumerator::kIid, kResNoInterface,
     nullptr, nullptr},
    {"unknown class", &kUnknownClassId, &kAgentClassId, &IKelRegister::kIid, kResNoInterface, nullptr, nullptr},
    {"unknown interface, all classes", nullptr, &kAgentClassId, &kUnknownIid, kResNoInterface, nullptr, nullptr},
    {"class-factory ID is no interface", &kAgentClassId, &kAgentClassId, &kIidIClassFactory, kResNoInterface,
     nullptr, nullptr},
    {"IKelRegister, null class ID", nullptr, &kAgentClassId, &IKelRegister::kIid, kResOk, &kAgentClassId,
     &IKelRegister::kIid},
    {"IKelRegister, null GUID class ID", &kNullGuid, &kAgentClassId, &IKelRegister::kIid, kResOk, &kAgentClassId,
     &IKelRegister::kIid},
    {"enumerator, null class ID", nullptr, &kFileEnumClassId, &IKelPlSupportFileEnumerator::kIid, kResOk,
     &kFileEnumClassId, &IKelPlSupportFileEnumerator::kIid},
    {"IKelAgent, null class ID", nullptr, &kAgentClassId, &IKelAgent::kIid, kResOk, &kAgentClassId, &IKelAgent::kIid},
};

class InterfaceLookupTest : public SessionTest {
protected:
    // Takes the class object from one class and the filter from another argument, and returns the
    // raw result and output so that failures can be examined too.
    KelResult getInterface(const KelGuid* classObjectOf, const KelGuid* classId, const KelGuid& iid, void** out) {
        return library().getInterface(module().classObject(*classObjectOf), classId, &iid, out);
    }
};

TEST_F(InterfaceLookupTest, FindsTheFirstClassThatOffersTheInterface) {
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(c.name);
        void* out = kUntouched;
        const KelResult r = getInterface(c.classObjectOf, c.classFilter, *c.iid, &out);
        EXPECT_EQ(r, c.expected);
        if (c.expected != kResOk) {
            // A failed lookup must not write to the output at all. This differs from running out
            // of memory while making an object, where null is stored.
            EXPECT_EQ(out, kUntouched) << "an output was stored";
            continue;
        }
        ASSERT_NE(out, nullptr);
        if (c.sameAsClass != nullptr) {
            void* reference = nullptr;
            // Asks again with the class named outright. The two results are separate objects, so
            // their addresses say nothing; equal tables of operations show that they are of the
            // same type.
            ASSERT_EQ(getInterface(c.sameAsClass, c.sameAsClass, *c.sameAsIid, &reference), kResOk);
            EXPECT_EQ(OperationsOf(out), OperationsOf(reference));
            static_cast<IKelUnknown*>(reference)->Release();
        }
        // Each successful lookup hands over one reference, which has to be given back before the
        // fixture looks for leftovers.
        static_cast<IKelUnknown*>(out)->Release();
    }
}

TEST_F(InterfaceLookupTest, NullClassIdRegisterIsTheAgentsNotTheDecompressors) {
    void* agents = nullptr;
    void* decompressors = nullptr;
    ASSERT_EQ(getInterface(&kAgentClassId, nullptr, IKelRegister::kIid, &agents), kResOk);
    // The decompressor has an IKelRegister too, and this one is asked for by class ID to have
    // something to compare with.
    ASSERT_EQ(getInterface(&kDecompressorClassId, &kDecompressorClassId, IKelRegister::kIid, &decompressors), kResOk);
    // Different tables show that the search over all classes settled on the agent's object
    // although a second class offers the same interface.
    EXPECT_NE(OperationsOf(agents), OperationsOf(decompressors));
    // It registers what the agent registers.
    hostkit::Host fresh;
    EXPECT_EQ(static_cast<IKelRegister*>(agents)->Register(fresh.registrar(), nullptr), kResOk);
    EXPECT_NE(fresh.registry().entry(kAgentClassId, IKelAgent::kIid, false), nullptr);
    EXPECT_EQ(fresh.registry().entry(kDecompressorClassId, IKelSoundDecompress::kIid, false), nullptr);
    static_cast<IKelUnknown*>(agents)->Release();
    static_cast<IKelUnknown*>(decompressors)->Release();
}

TEST_F(InterfaceLookupTest, ClassObjectEntryPointNeverAnswers) {
    // The classes that do exist are refused just like a null class ID, so interfaces can only be
    // had through DllGetInterface.
    const KelGuid* classes[] = {&kAgentClassId, &kDecompressorClassId, &kFileEnumClassId, nullptr};
    for (const KelGuid* classId : classes) {
        void* out = kUntouched;
        EXPECT_EQ(library().getClassObject(classId, &kIidIClassFactory, &out), kResNoClass);
        EXPECT_EQ(out, kUntouched);
    }
}

TEST_F(InterfaceLookupTest, QueryInterfaceGoesThroughTheClassObject) {
    IKelAgent* agent = make<IKelAgent>(kAgentClassId, IKelAgent::kIid);
    ASSERT_NE(agent, nullptr);
    hostkit::ClassObject* classObject = module().classObject(kAgentClassId);
    void* reference = nullptr;
    ASSERT_EQ(getInterface(&kAgentClassId, &kAgentClassId, IKelRegister::kIid, &reference), kResOk);

    // Taken after the reference object was made, so the class references held by that object and
    // by the agent are already in the base figure.
    const std::uint32_t refs = classObject->refCount();
    void* registrar = nullptr;
    ASSERT_EQ(agent->QueryInterface(&IKelRegister::kIid, &registrar), kResOk);
    ASSERT_NE(registrar, nullptr);
    EXPECT_EQ(OperationsOf(registrar), OperationsOf(reference));
    // The query makes a new object instead of handing out the agent again, hence two more class
    // references; releasing that object brings the count back to refs.
    EXPECT_EQ(classObject->refCount(), refs + 2) << "a new interface object holds two class references";
    static_cast<IKelUnknown*>(registrar)->Release();
    EXPECT_EQ(classObject->refCount(), refs);

    // The class object's answer comes back unchanged.
    void* none = nullptr;
    EXPECT_EQ(agent->QueryInterface(&IKelPlSupportFileEnumerator::kIid, &none), kResNoInterface);
    EXPECT_EQ(none, nullptr);
    // A code chosen here and given to the fault. Getting the same number back from the agent shows
    // that the class object's answer is passed on and not translated.
    constexpr KelResult kRefused = 0x8004ABCDu;
    hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, kRefused, "ClassObject::QueryInterface");
    EXPECT_EQ(agent->QueryInterface(&IKelRegister::kIid, &none), kRefused);
    EXPECT_EQ(none, nullptr);

    // Kept until here because its table of operations is compared above, and releasing it earlier
    // would have shifted the class object's count.
    static_cast<IKelUnknown*>(reference)->Release();
    agent->Release();
}

}  // namespace
