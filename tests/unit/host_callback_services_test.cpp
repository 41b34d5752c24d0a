// The host kit's callback and the services it hands out, called as a module
// might call them wrongly: a call without its places or objects is refused
// with kResBadParameter and hands out nothing, an interface or class the host
// lacks gets its own code, and handles, support files, streams and format
// codes answer only what the host knows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/host_fixture.h"

namespace {

using hostkit::Host;

// Drives the callback, registrar, memory, support file, file stream and format lookup interfaces
// that each test reaches through host_ from the fixture. A refusal is judged twice, by its result
// and by what it leaves in the caller's place, so places are primed with a marker that is not null
// before the call. Two tests run tables of lambdas that capture the test's locals by reference, so
// what the loop resets decides what each row starts from. Interfaces got from QueryInterface or
// CreateInstance carry a reference, which the test gives back with Release.
constexpr KelGuid kUnknownIid{0x0BADF00D, 0x0001, 0x0002, {3, 3, 3, 3, 3, 3, 3, 3}};
// Differs from kUnknownIid in its second field and last byte, so the entry registerQrb makes is
// not one that a lookup by the unknown interface would name.
constexpr KelGuid kAgentFormatIid{0x0BADF00D, 0x0009, 0x0002, {3, 3, 3, 3, 3, 3, 3, 9}};
// Primed into the code place before lookups, so a refused lookup that writes anything else there
// shows up.
constexpr std::uint16_t kNoFormatCode = 0xFFFF;

class HostCallbackServicesTest : public qrbtest::HostTest {
protected:
    // Asks for the interface by Iface::kIid, so the ID sent and the type cast to cannot drift
    // apart. If the call fails without filling the place the result is null, which is why callers
    // assert on it first. The caller owns the reference and must release it.
    template <class Iface>
    Iface* make(const KelGuid& classId) {
        void* out = nullptr;
        // An EXPECT rather than an ASSERT, because a fatal assertion returns without a value and
        // cannot stand in a function that returns a pointer.
        EXPECT_EQ(host_->callback()->CreateInstance(&classId, &Iface::kIid, &out), kResOk);
        return static_cast<Iface*>(out);
    }
    // Registers the QRB format name under the agent class, as the module's registration does.
    std::uint16_t registerQrb() {
        hostkit::Dict* entry = host_->registry().entry(kAgentClassId, kAgentFormatIid, true);
        EXPECT_EQ(entry->Put(kDictTypeText, kKelCfFormat_QRB, 0, "Format"), kResOk);
        return host_->registry().formatCode(kKelCfFormat_QRB);
    }
};

TEST_F(HostCallbackServicesTest, ClassesAndInterfacesTheHostLacksAreRefused) {
    // The place's own address serves as a marker that is not null and that no call would hand out,
    // so an emptied place and an untouched one can be told apart.
    void* out = &out;
    HostDict* dict = nullptr;
    HostCallback* callback = host_->callback();
    HostRegistrar* registrar = host_->registrar();
    // clears: the call empties the caller's place before it refuses.
    const struct {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
        // Follows the result: rows refused with kResBadParameter leave the place alone, rows
        // refused with kResNoInterface or kResNoClass empty it. The two registry rows do not pass
        // out at all; for them the check on dict is the one that counts.
        bool clears;
    } cases[] = {
        {"no class", [&] { return callback->CreateInstance(nullptr, &SoundServices::kIid, &out); }, kResBadParameter, false},
        {"no interface", [&] { return callback->CreateInstance(&kSoundServicesClassId, nullptr, &out); }, kResBadParameter, false},
        {"sound services as another interface", [&] { return callback->CreateInstance(&kSoundServicesClassId, &FileAccess::kIid, &out); }, kResNoInterface, true},
        {"file services as another interface", [&] { return callback->CreateInstance(&kFileServicesClassId, &SoundServices::kIid, &out); }, kResNoInterface, true},
        {"the decoder without codecs", [&] { return callback->CreateInstance(&kDecoderClassId, &kUnknownIid, &out); }, kResNoClass, true},
        {"an unknown class", [&] { return callback->CreateInstance(&kUnknownIid, &SoundServices::kIid, &out); }, kResNoClass, true},
        {"the callback as an unknown interface", [&] { return callback->QueryInterface(&kUnknownIid, &out); }, kResNoInterface, true},
        {"the callback without an interface", [&] { return callback->QueryInterface(nullptr, &out); }, kResBadParameter, false},
        {"a registry entry of no class", [&] { return registrar->OpenEntry(nullptr, nullptr, &kUnknownIid, &dict); }, kResBadParameter, false},
        {"a registry entry of no interface", [&] { return registrar->OpenEntry(nullptr, &kAgentClassId, nullptr, &dict); }, kResBadParameter, false},
    };
    for (const auto& c : cases) {
        // A row that clears leaves null behind, so without this reset the next row that should
        // leave the place alone would fail.
        out = &out;
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(out, c.clears ? nullptr : static_cast<void*>(&out)) << c.name;
        // Not reset between rows, since it must stay null through the whole table.
        EXPECT_EQ(dict, nullptr) << c.name;
    }
    // Calls with no place stand outside the table, as there is nothing for the loop to inspect
    // afterwards. Their other arguments are good, so the missing place is the only reason to
    // refuse.
    EXPECT_EQ(callback->CreateInstance(&kSoundServicesClassId, &SoundServices::kIid, nullptr), kResBadParameter);
    EXPECT_EQ(callback->QueryInterface(&HostMemory::kIid, nullptr), kResBadParameter);
    EXPECT_EQ(registrar->OpenEntry(nullptr, &kAgentClassId, &kUnknownIid, nullptr), kResBadParameter);
    EXPECT_TRUE(host_->registry().items().empty()) << "a refused call made a registry entry";
    // The callback answers as itself by the null interface ID too.
    ASSERT_EQ(callback->QueryInterface(&kNullGuid, &out), kResOk);
    EXPECT_EQ(out, static_cast<void*>(callback));
    // Balances the reference the query handed out. The pointer from host_->callback() is borrowed
    // and is not released.
    callback->Release();
}

TEST_F(HostCallbackServicesTest, HandlesAreRefusedOutsideTheirLimitsAndSurviveWrongUse) {
    void* out = nullptr;
    ASSERT_EQ(host_->callback()->QueryInterface(&HostMemory::kIid, &out), kResOk);
    auto* memory = static_cast<HostMemory*>(out);
    // Makes 64 the largest size accepted: 65 is refused below and 64 itself still succeeds, so the
    // limit is inclusive.
    host_->refuseHandlesAbove(64);
    EXPECT_EQ(memory->NewHandle(0), nullptr) << "a handle of no bytes";
    EXPECT_EQ(memory->NewHandle(65), nullptr) << "a handle above the limit";
    EXPECT_EQ(host_->liveHandles(), 0u);
    KelHandle handle = memory->NewHandle(64);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(host_->liveHandles(), 1u);
    // Null handles are refused or ignored; an unlock of an unlocked handle changes nothing.
    EXPECT_EQ(memory->Lock(nullptr), nullptr);
    memory->Unlock(nullptr);
    memory->FreeHandle(nullptr);
    // Comes before the first Lock on purpose: if a stray unlock upset the handle's state, the lock
    // and write that follow would show it.
    memory->Unlock(handle);
    auto* bytes = static_cast<std::uint8_t*>(memory->Lock(handle));
    ASSERT_NE(bytes, nullptr);
    // Index 63 is the last byte of the 64 asked for, so this also exercises the full size of the
    // handle.
    bytes[63] = 0x5A;
    memory->Unlock(handle);
    // Locks again and reads through the new pointer instead of reusing bytes, because a pointer
    // from an earlier lock is not to be relied on after Unlock.
    EXPECT_EQ(static_cast<std::uint8_t*>(memory->Lock(handle))[63], 0x5A) << "the handle kept its bytes";
    memory->Unlock(handle);
    memory->FreeHandle(handle);
    EXPECT_EQ(host_->liveHandles(), 0u);
    memory->Release();
}

TEST_F(HostCallbackServicesTest, SupportFilesAreTheLastPathNamedForTheClassAndFitTheEntry) {
    void* out = nullptr;
    ASSERT_EQ(host_->callback()->QueryInterface(&HostSupportFiles::kIid, &out), kResOk);
    auto* files = static_cast<HostSupportFiles*>(out);
    hostkit::SupportFileEntry entry{};
    EXPECT_EQ(files->GetSupportFile(nullptr, &entry), kResBadParameter);
    EXPECT_EQ(files->GetSupportFile(&kDecoderClassId, nullptr), kResBadParameter);
    // Both arguments are good here, but no file has been named for the class yet, so this is a
    // different code from the two refusals above.
    EXPECT_EQ(files->GetSupportFile(&kDecoderClassId, &entry), hostkit::kResHostNotFound);

    host_->setComponentFile(kAgentClassId, "/first/agent");
    host_->setComponentFile(kDecoderClassId, "/first/decoder");
    // Replaces the first decoder path. The agent's path was set earlier and is read back below,
    // which shows that the replacement touches one class only.
    host_->setComponentFile(kDecoderClassId, "/second/decoder");
    ASSERT_EQ(files->GetSupportFile(&kDecoderClassId, &entry), kResOk);
    EXPECT_STREQ(entry.path, "/second/decoder");
    // The entry started zeroed, so this size was filled in by the call.
    EXPECT_EQ(entry.size, sizeof(entry));
    ASSERT_EQ(files->GetSupportFile(&kAgentClassId, &entry), kResOk);
    EXPECT_STREQ(entry.path, "/first/agent");

    // A path that would fill the entry with no room for its end is refused,
    // one a byte shorter fits.
    const std::size_t room = sizeof(entry.path);
    // A path of room characters needs room + 1 bytes with its null, one more than the entry has.
    host_->setComponentFile(kDecoderClassId, std::string(room, 'p'));
    // Overwrites what the earlier successful calls left, so the four bytes of size read 0x5A5A5A5A
    // unless the refused call writes them.
    std::memset(&entry, 0x5A, sizeof(entry));
    EXPECT_EQ(files->GetSupportFile(&kDecoderClassId, &entry), hostkit::kResHostTooLarge);
    EXPECT_EQ(entry.size, 0x5A5A5A5Au) << "a refused entry was written";
    host_->setComponentFile(kDecoderClassId, std::string(room - 1, 'p'));
    ASSERT_EQ(files->GetSupportFile(&kDecoderClassId, &entry), kResOk);
    // With room - 1 characters the null falls on the last byte of path; the full length shows that
    // nothing was cut off.
    EXPECT_EQ(std::strlen(entry.path), room - 1);
    files->Release();
}

TEST_F(HostCallbackServicesTest, FileStreamsAreHandedOutOnlyForTheirFileAndFormat) {
    auto* access = make<FileAccess>(kFileServicesClassId);
    ASSERT_NE(access, nullptr);
    auto* lookup = make<FormatLookup>(kFileServicesClassId);
    ASSERT_NE(lookup, nullptr);
    const std::string path = std::string(QRB_BINARY_DIR) + "/host-callback-services.bin";
    // Clears what an interrupted run may have left. The row for a missing file and the check that
    // refusals make no file both need the path to be absent.
    std::remove(path.c_str());
    auto* file = new hostkit::FileRef(path);
    auto* notAFile = new hostkit::MemoryStream();
    // A marker as in the first test, only compared and not called through; the cast is needed
    // because the address has type HostStream**.
    HostStream* stream = reinterpret_cast<HostStream*>(&stream);
    KelOpenSpec spec{};
    std::uint16_t code = kNoFormatCode;

    // Before the format is registered nothing is of the QRB format.
    EXPECT_EQ(lookup->LookupFormat(kKelCfFormat_QRB, &code), hostkit::kResHostNotFound);
    EXPECT_EQ(code, kNoFormatCode);
    EXPECT_EQ(access->NewReadStream(file, &spec, &stream), hostkit::kResHostBadFormat);
    EXPECT_EQ(stream, nullptr);
    // From here spec carries the registered code, and the rows below that pass it are refused for
    // some other reason.
    spec.formatCode = registerQrb();
    ASSERT_NE(spec.formatCode, 0);
    KelOpenSpec otherSpec = spec;
    // Copied from spec after registration, so the format code is the only difference between a
    // good request and this one.
    ++otherSpec.formatCode;

    const struct {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
    } cases[] = {
        {"read stream into no place", [&] { return access->NewReadStream(file, &spec, nullptr); }, kResBadParameter},
        {"read stream of no file", [&] { return access->NewReadStream(nullptr, &spec, &stream); }, kResBadParameter},
        {"read stream of another object", [&] { return access->NewReadStream(notAFile, &spec, &stream); }, kResBadParameter},
        {"read stream without parameters", [&] { return access->NewReadStream(file, nullptr, &stream); }, kResBadParameter},
        {"read stream of another format", [&] { return access->NewReadStream(file, &otherSpec, &stream); }, hostkit::kResHostBadFormat},
        {"read stream opened on a missing file", [&] {
             // With this switch on, NewReadStream opens the stream itself, so the missing file is
             // reported by that call. It is switched off again because the same file object serves
             // the later rows.
             file->openReadStreams(true);
             const KelResult r = access->NewReadStream(file, &spec, &stream);
             file->openReadStreams(false);
             return r;
         }, hostkit::kResHostNotFound},
        {"write stream into no place", [&] { return access->NewWriteStream(file, nullptr); }, kResBadParameter},
        {"write stream of another object", [&] { return access->NewWriteStream(notAFile, &stream); }, kResBadParameter},
        {"lookup of no name", [&] { return lookup->LookupFormat(nullptr, &code); }, kResBadParameter},
        {"lookup into no place", [&] { return lookup->LookupFormat(kKelCfFormat_QRB, nullptr); }, kResBadParameter},
        {"lookup of another name", [&] { return lookup->LookupFormat("kKelCfFormat_Other", &code); }, hostkit::kResHostNotFound},
    };
    for (const auto& c : cases) {
        stream = reinterpret_cast<HostStream*>(&stream);
        EXPECT_EQ(c.call(), c.expected) << c.name;
        // The row names steer this check: rows with "into no place" or "lookup" in their name do
        // not pass &stream, so the marker stays. In the other rows the refusal must have emptied
        // the place. A new or renamed row has to keep to this wording.
        if (std::strstr(c.name, "into no place") == nullptr && std::strstr(c.name, "lookup") == nullptr) {
            EXPECT_EQ(stream, nullptr) << c.name;
        }
        EXPECT_EQ(code, kNoFormatCode) << c.name;
    }
    EXPECT_EQ(file->lastReadStream(), nullptr) << "a refused read stream was kept";
    // Mode "rb" does not create a file, so the probe itself cannot make the file it looks for.
    std::FILE* made = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(made, nullptr) << "a refused stream made the file";
    if (made != nullptr) std::fclose(made);

    ASSERT_EQ(lookup->LookupFormat(kKelCfFormat_QRB, &code), kResOk);
    EXPECT_EQ(code, spec.formatCode);
    // A write stream made and opened creates the file; a read stream handed
    // out opened then reads it.
    ASSERT_EQ(access->NewWriteStream(file, &stream), kResOk);
    ASSERT_EQ(stream->Open(hostkit::kOpenWrite, 0), kResOk);
    ASSERT_EQ(stream->Write("QRB", 3, nullptr), kResOk);
    // Closed before the read stream is made, so the three bytes are in the file by the time it is
    // read.
    ASSERT_EQ(stream->Close(), kResOk);
    stream->Release();
    file->openReadStreams(true);
    ASSERT_EQ(access->NewReadStream(file, &spec, &stream), kResOk);
    EXPECT_EQ(file->lastReadStream(), stream);
    char bytes[4] = {};
    std::uint32_t got = 0;
    // Four bytes are asked of a file that holds three: the result is kResEndOfData, yet got is 3
    // and the bytes are delivered. A caller must look at the count even when the result is not
    // kResOk.
    EXPECT_EQ(stream->Read(bytes, sizeof(bytes), &got), kResEndOfData);
    EXPECT_EQ(std::string(bytes, got), "QRB");
    stream->Release();

    std::remove(path.c_str());
    // Both objects were made with new in this test, so these releases give up its own references,
    // after the streams made from the file are gone.
    file->Release();
    notAFile->Release();
    lookup->Release();
    access->Release();
}

}  // namespace
