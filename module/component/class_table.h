// The fixed class table: the module's classes in the order the host is told
// them, each with the interfaces it makes. The entry points walk it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/entry_points.h"

// A run of static table rows, walked with range-for.
template <class Row>
struct TableRows {
    const Row* first;
    std::size_t count;

    const Row* begin() const { return first; }
    const Row* end() const { return first + count; }
};

struct QrbInterfaceEntry {
    const KelGuid* interfaceId;
    KelInterfaceCreateFn create;
};

struct QrbClassEntry {
    const KelGuid* classId;
    std::uint32_t instanceSize;
    KelClassCreateFn classCreate;
    KelClassDestroyFn classDestroy;
    TableRows<QrbInterfaceEntry> interfaces;
};

TableRows<QrbClassEntry> ClassTable();
