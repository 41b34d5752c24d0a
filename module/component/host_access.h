// Short ways to the host objects every subsystem makes through the class
// object's HostCallback.
#pragma once

#include "kel/class_object.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "kel/sound_services.h"

inline KelResult NewSoundServices(IKelUnknown* classObject, KelRef<SoundServices>& out) {
    return out.createFrom(ClassCallback(classObject), kSoundServicesClassId);
}

inline KelResult NewFileAccess(IKelUnknown* classObject, KelRef<FileAccess>& out) {
    return out.createFrom(ClassCallback(classObject), kFileServicesClassId);
}

inline KelResult NewFormatLookup(IKelUnknown* classObject, KelRef<FormatLookup>& out) {
    return out.createFrom(ClassCallback(classObject), kFileServicesClassId);
}
