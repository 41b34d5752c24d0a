// Short ways to the host objects every subsystem makes through the class
// object's HostCallback.
#pragma once

#include "class_object.h"
#include "host_ref.h"
#include "kel_ids.h"
#include "sound_services.h"

// Each helper has the class object's HostCallback create one host object and puts it in the
// caller's holder. putVoid first releases what the holder had.
inline KelResult NewSoundServices(IKelUnknown* classObject, HostRef<SoundServices>& out) {
    return ClassCallback(classObject)->CreateInstance(&kSoundServicesClassId, &kSoundServicesIid, out.putVoid());
}

inline KelResult NewFileAccess(IKelUnknown* classObject, HostRef<FileAccess>& out) {
    return ClassCallback(classObject)->CreateInstance(&kFileServicesClassId, &kFileAccessIid, out.putVoid());
}

// Same class id as NewFileAccess; only the interface id differs.
inline KelResult NewFormatLookup(IKelUnknown* classObject, HostRef<FormatLookup>& out) {
    return ClassCallback(classObject)->CreateInstance(&kFileServicesClassId, &kFormatLookupIid, out.putVoid());
}
