// A host callback that hands out the host's sound services and dictionaries
// behind thin proxies, so a test can see when the module releases each of
// them: every release of the module's last reference is noted in the
// host's fault trace as "Released <kind>".
#pragma once

#include "hostkit/core/faults.h"
#include "hostkit/core/host_object.h"
#include "kel/host_services.h"
#include "kel/ids.h"
#include "kel/sound_services.h"

namespace qrbtest {

// Handed to a proxy as a bare pointer and used as the call name given to Faults::check, so a test
// looking for the release has to match this text exactly.
inline constexpr char kReleasedServices[] = "Released SoundServices";
inline constexpr char kReleasedDict[] = "Released HostDict";

// Takes over the caller's reference to inner without adding one, and has a reference count of its
// own from HostObject. The destructor runs only when that count reaches zero, so earlier releases
// of a shared proxy leave no note.
template <class Iface>
class LoggedProxy : public hostkit::HostObject<Iface> {
public:
    LoggedProxy(Iface* inner, const char* note) : hostkit::HostObject<Iface>("TestProxy"), inner_(inner), note_(note) {}
    ~LoggedProxy() override {
        // The result is dropped, since a destructor has no way to report it: a fault set on this
        // note cannot stop the release. Noting first puts the entry ahead of anything the inner
        // object's own release may trace.
        hostkit::Faults::instance().check(note_);
        inner_->Release();
    }

protected:
    // The one reference taken over at construction, given back in the destructor; derived proxies
    // forward through it and must not release it themselves.
    Iface* inner_;

private:
    // Not copied, so the text must outlive the proxy; the string constants above do.
    const char* note_;
};

class LoggedDict : public LoggedProxy<HostDict> {
public:
    explicit LoggedDict(HostDict* inner) : LoggedProxy(inner, kReleasedDict) {}
    KelResult KEL_CALL Skipped1() override { return inner_->Skipped1(); }
    KelResult KEL_CALL Skipped2() override { return inner_->Skipped2(); }
    KelResult KEL_CALL Get(std::uint32_t type, void* buffer, std::uint32_t size, const char* key) override {
        return inner_->Get(type, buffer, size, key);
    }
    KelResult KEL_CALL Put(std::uint32_t type, const void* data, std::uint32_t size, const char* key) override {
        return inner_->Put(type, data, size, key);
    }
    KelResult KEL_CALL Skipped3() override { return inner_->Skipped3(); }
    KelResult KEL_CALL Count(std::uint32_t* count) override { return inner_->Count(count); }
    KelResult KEL_CALL GetEntry(std::uint32_t index, std::uint32_t* type, std::uint32_t reserved,
                                const char** key) override {
        return inner_->GetEntry(index, type, reserved, key);
    }
};

// Only NewDictionary changes what comes back; formats and streams go out unwrapped, so their
// releases are not noted here.
class LoggedServices : public LoggedProxy<SoundServices> {
public:
    explicit LoggedServices(SoundServices* inner) : LoggedProxy(inner, kReleasedServices) {}
    KelResult KEL_CALL NewDictionary(HostDict** dict) override {
        const KelResult r = inner_->NewDictionary(dict);
        // The reference just received moves into the proxy, and the caller gets the proxy's first
        // reference instead. One Release by the caller then takes the proxy from 1 to 0, which
        // writes the note and releases the inner dictionary. After a failure *dict is not even
        // read.
        if (r == kResOk && *dict != nullptr) *dict = new LoggedDict(*dict);
        return r;
    }
    KelResult KEL_CALL NewFormat(const SoundFormatRecord* d, HostFormat** format) override {
        return inner_->NewFormat(d, format);
    }
    KelResult KEL_CALL StoreFormat(const SoundFormatRecord* d, HostFormat** formatRef) override {
        return inner_->StoreFormat(d, formatRef);
    }
    KelResult KEL_CALL GetFormat(HostFormat* format, SoundFormatRecord* d) override {
        return inner_->GetFormat(format, d);
    }
    KelResult KEL_CALL Skipped1() override { return inner_->Skipped1(); }
    KelResult KEL_CALL Skipped2() override { return inner_->Skipped2(); }
    KelResult KEL_CALL Skipped3() override { return inner_->Skipped3(); }
    KelResult KEL_CALL CheckCompression(const KelGuid* c, const KelGuid* s, std::uint32_t a, std::uint32_t b,
                                        std::uint32_t* scratch) override {
        return inner_->CheckCompression(c, s, a, b, scratch);
    }
    KelResult KEL_CALL PrepareDescription(std::uint32_t a, std::uint32_t b, SoundFormatRecord* d,
                                          KelGuid* c) override {
        return inner_->PrepareDescription(a, b, d, c);
    }
    KelResult KEL_CALL OpenDecodingStream(const KelGuid* c, const SoundFormatRecord* in, HostStream* data,
                                          std::uint32_t a, SoundFormatRecord* out, HostStream** stream) override {
        return inner_->OpenDecodingStream(c, in, data, a, out, stream);
    }
    KelResult KEL_CALL Skipped4() override { return inner_->Skipped4(); }
    KelResult KEL_CALL Skipped5() override { return inner_->Skipped5(); }
    KelResult KEL_CALL Skipped6() override { return inner_->Skipped6(); }
    // Options made by NewDictionary arrive here as the proxy and are passed on as such, so the
    // inner services must use them through the HostDict interface alone. A reference they keep
    // delays the release note.
    KelResult KEL_CALL OpenConversionStream(const SoundFormatRecord* in, HostStream* source, const KelGuid* s,
                                            HostDict* options, SoundFormatRecord* out, HostStream** stream) override {
        return inner_->OpenConversionStream(in, source, s, options, out, stream);
    }
    KelResult KEL_CALL OpenDataStream(const SoundFormatRecord* d, HostStream* source, std::uint32_t a,
                                      std::uint32_t b, HostStream** stream) override {
        return inner_->OpenDataStream(d, source, a, b, stream);
    }
};

class LoggedCallback : public hostkit::HostObject<HostCallback> {
public:
    explicit LoggedCallback(HostCallback* inner) : HostObject("TestCallback"), inner_(inner) {}
    KelResult KEL_CALL CreateInstance(const KelGuid* classId, const KelGuid* iid, void** out) override {
        const KelResult r = inner_->CreateInstance(classId, iid, out);
        // Objects of other classes pass through untouched. The casts rely on the caller having
        // asked for the SoundServices interface, as iid is not looked at; the outer one makes the
        // void pointer hold the address of that interface.
        if (r == kResOk && *out != nullptr && GuidEqual(*classId, kSoundServicesClassId))
            *out = static_cast<SoundServices*>(new LoggedServices(static_cast<SoundServices*>(*out)));
        return r;
    }

private:
    // Borrowed, unlike the reference a LoggedProxy holds: it is neither added to nor released
    // here, so the inner callback must outlive this one.
    HostCallback* inner_;
};

}  // namespace qrbtest
