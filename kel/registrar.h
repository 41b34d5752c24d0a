// The host's registry and its support-file service.
#pragma once

#include <cstdint>

#include "kel/host_services.h"

// Gives access to the host's registry dictionaries, opened by class and interface ID, and to its
// support-file entries.
class HostRegistrar : public IKelUnknown {
public:
    // Four placeholders fill slots 3 to 6, which puts OpenEntry at slot 7.
    KEL_SKIPPED_SLOT(1);
    KEL_SKIPPED_SLOT(2);
    KEL_SKIPPED_SLOT(3);
    KEL_SKIPPED_SLOT(4);
    virtual KelResult KEL_CALL OpenEntry(void* context, const KelGuid* classId, const KelGuid* iid, HostDict** dict) = 0;
};

inline constexpr std::uint32_t kSupportFileEntryBytes = 260;

class HostSupportFiles : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C20, 0x0007, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}};
    virtual KelResult KEL_CALL GetSupportFile(const KelGuid* classId, void* entry) = 0;
};
