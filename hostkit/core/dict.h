// The host's typed dictionary: entries keep the order they were put in. The
// entries of a small dictionary (an anchor's frame and label) and their keys
// and values live in the dictionary itself, so that it costs one block; one
// of many (an anchor list) keeps an index by key beside them, so that it is
// built and read in time linear in the number of its entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_arena.h"
#include "host_object.h"
#include "inline_list.h"
#include "kel/host_services.h"

namespace hostkit {

class Dict : public HostObject<HostDict> {
public:
    Dict() : HostObject("HostDict") {}
    ~Dict() override;

    KelResult KEL_CALL Skipped1() override { return kResNotImplemented; }
    KelResult KEL_CALL Skipped2() override { return kResNotImplemented; }
    KelResult KEL_CALL Get(std::uint32_t type, void* buffer, std::uint32_t size, const char* key) override;
    KelResult KEL_CALL Put(std::uint32_t type, const void* data, std::uint32_t size, const char* key) override;
    KelResult KEL_CALL Skipped3() override { return kResNotImplemented; }
    KelResult KEL_CALL Count(std::uint32_t* count) override;
    KelResult KEL_CALL GetEntry(std::uint32_t index, std::uint32_t* type, std::uint32_t reserved,
                                const char** key) override;

    // Host-side readers, for the host kit's users and tests (no faults).
    struct Entry {
        std::string_view key;
        std::uint32_t type = 0;
        std::string_view bytes;  // for type 1: none; the pointer is in `object`
        IKelUnknown* object = nullptr;
    };
    std::size_t entryCount() const { return slots_.size(); }
    Entry entryAt(std::size_t i) const;
    std::optional<Entry> find(std::string_view key) const;
    bool getInt(std::string_view key, std::int32_t& value) const;
    bool getText(std::string_view key, std::string& value) const;
    bool getGuid(std::string_view key, KelGuid& value) const;
    std::vector<KelGuid> getGuidList(std::string_view key) const;
    IKelUnknown* getObject(std::string_view key) const;

private:
    // One entry: its key (NUL-ended) and value bytes in the arena, or its
    // object.
    struct Slot {
        const char* key;
        union {
            std::uint8_t* value;
            IKelUnknown* object;
        };
        std::uint32_t keyBytes;
        std::uint32_t valueBytes;
        std::uint32_t room;  // the value bytes the arena holds for it
        std::uint32_t type;
    };
    // A place in slots_ plus one (0: empty) and the hash of its key.
    struct IndexEntry {
        std::uint32_t place;
        std::uint32_t hash;
    };
    // An anchor's frame and label.
    static constexpr std::size_t kInlineSlots = 2;

    // The place of the key's entry, or slots_.size() when there is none.
    std::size_t placeOf(std::string_view key) const;
    void indexSlot(std::size_t place);
    void rebuildIndex(std::size_t capacity);

    InlineList<Slot, kInlineSlots> slots_;
    ByteArena arena_;
    // Open addressing over the places of slots_, once there are many.
    std::unique_ptr<IndexEntry[]> index_;
    std::size_t indexCapacity_ = 0;  // a power of two
    // The entry whose key GetEntry handed out last.
    std::size_t enumerated_ = SIZE_MAX;
};

}  // namespace hostkit
