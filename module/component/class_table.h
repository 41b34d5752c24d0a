// The fixed class table and its walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/entry_points.h"

struct QrbInterfaceEntry {
    const KelGuid* interfaceId;
    KelInterfaceCreateFn create;
};

struct QrbClassEntry {
    const KelGuid* classId;
    std::uint32_t instanceSize;
    KelClassCreateFn classCreate;
    KelClassDestroyFn classDestroy;
    const QrbInterfaceEntry* interfaces;
    std::size_t interfaceCount;
};

using QrbClassVisitor = KelResult (*)(const KelGuid& classId, std::uint32_t classVersion, std::uint32_t instanceSize,
                                      KelClassCreateFn classCreate, KelClassDestroyFn classDestroy, void* context);
using QrbInterfaceVisitor = KelResult (*)(const KelGuid& classId, std::uint32_t classVersion,
                                          const KelGuid& interfaceId, std::uint32_t entryKind,
                                          KelInterfaceCreateFn create, void* context);

// Visits the classes matching the filter (all when null) in table order, each
// followed by its interfaces; a non-zero visitor result ends the walk.
KelResult WalkClassTable(const KelGuid* filter, QrbClassVisitor classVisitor, QrbInterfaceVisitor interfaceVisitor,
                         void* context);
