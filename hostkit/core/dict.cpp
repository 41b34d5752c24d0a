/*
 * Stores typed entries in insertion order, with keys and byte values copied into an arena and
 * objects held by reference count. Reads and writes both locate an entry through placeOf, which
 * tries the last enumerated key, then scans a small dictionary or probes the hash index of a
 * larger one. Put replaces an entry in place or appends one, and must keep the index in step with
 * slots_. Entries are not removed, so a place, once given, stays valid.
 */
#include "dict.h"

#include <algorithm>
#include <cstring>

#include "faults.h"
#include "host_results.h"

namespace hostkit {

namespace {

// Entries from which a dictionary keeps its index.
constexpr std::size_t kIndexedFrom = 16;
// The index's first size, and how full it may get: half.
constexpr std::size_t kFirstIndexCapacity = 64;
constexpr std::size_t kIndexSpread = 2;

// Fixed value sizes by type; 0 means the size comes from the caller.
std::uint32_t FixedSize(std::uint32_t type) {
    switch (type) {
        case kDictTypeInterface:
            return kDictInterfaceSize;
        case kDictTypeInt32:
            return kDictInt32Size;
        case kDictTypeGuid:
            return kDictGuidSize;
        default:
            return 0;
    }
}

bool KnownType(std::uint32_t type) {
    return type == kDictTypeInterface || type == kDictTypeInt32 || type == kDictTypeGuid ||
           type == kDictTypeGuidList || type == kDictTypeText;
}

// The keys of an anchor list are the numbers 1, 2, 3 ...: a hash that keeps
// numbers that follow each other near each other keeps the index's reads
// and writes near each other too. The index holds each hash, so that a
// search passes the entries of other keys without reading them.
std::uint32_t KeyHash(std::string_view key) {
    constexpr std::uint32_t kMultiplier = 31;
    std::uint32_t hash = 0;
    // "1" hashes to 49 and "2" to 50; "10" gives 49 * 31 + 48 = 1567 and "11" gives 1568. The cast
    // keeps the result the same whether char is signed or not.
    for (const char c : key) hash = hash * kMultiplier + static_cast<unsigned char>(c);
    return hash;
}

}  // namespace

// Only object entries need work here: each non-null one gives back the reference Put took. Key and
// value bytes go with the arena.
Dict::~Dict() {
    for (const Slot& slot : slots_)
        if (slot.type == kDictTypeInterface && slot.object != nullptr) slot.object->Release();
}

std::size_t Dict::placeOf(std::string_view key) const {
    // The key GetEntry handed out last, handed back (as a writer walks the
    // list): that entry, without a search.
    if (enumerated_ < slots_.size() && slots_[enumerated_].key == key.data()) return enumerated_;
    const auto same = [&key](const Slot& s) {
        return s.keyBytes == key.size() && std::memcmp(s.key, key.data(), key.size()) == 0;
    };
    if (index_ == nullptr) {
        std::size_t i = 0;
        while (i < slots_.size() && !same(slots_[i])) ++i;
        return i;
    }
    const std::uint32_t hash = KeyHash(key);
    // The capacity is a power of two, so the mask stands in for a modulo and wraps the probe back
    // to the start.
    const std::size_t mask = indexCapacity_ - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const IndexEntry& entry = index_[at];
        // An empty cell ends the search, since indexSlot would have put the key there at the
        // latest. The index is at most half full, so such a cell exists and the loop ends.
        if (entry.place == 0) return slots_.size();
        if (entry.hash == hash && same(slots_[entry.place - 1])) return entry.place - 1;
    }
}

// Enters one slot in the first free cell from its hash onwards. Keys are not compared, because Put
// appends a slot only when placeOf found no entry for the key.
void Dict::indexSlot(std::size_t place) {
    const Slot& slot = slots_[place];
    const std::uint32_t hash = KeyHash(std::string_view(slot.key, slot.keyBytes));
    const std::size_t mask = indexCapacity_ - 1;
    std::size_t at = hash & mask;
    while (index_[at].place != 0) at = (at + 1) & mask;
    index_[at] = IndexEntry{static_cast<std::uint32_t>(place + 1), hash};
}

void Dict::rebuildIndex(std::size_t capacity) {
    // The trailing parentheses zero the cells, which marks each as empty.
    index_.reset(new IndexEntry[capacity]());
    indexCapacity_ = capacity;
    for (std::size_t i = 0; i < slots_.size(); ++i) indexSlot(i);
}

Dict::Entry Dict::entryAt(std::size_t i) const {
    const Slot& s = slots_[i];
    // value and object share storage in the slot, so the type must be checked before either is
    // read.
    if (s.type == kDictTypeInterface) return Entry{std::string_view(s.key, s.keyBytes), s.type, {}, s.object};
    return Entry{std::string_view(s.key, s.keyBytes), s.type,
                 std::string_view(reinterpret_cast<const char*>(s.value), s.valueBytes), nullptr};
}

std::optional<Dict::Entry> Dict::find(std::string_view key) const {
    const std::size_t at = placeOf(key);
    if (at == slots_.size()) return std::nullopt;
    return entryAt(at);
}

KelResult Dict::Get(std::uint32_t type, void* buffer, std::uint32_t size, const char* key) {
    if (FaultHit("HostDict::Get")) return FaultCode();
    if (key == nullptr || buffer == nullptr) return kResBadParameter;
    const std::size_t at = placeOf(key);
    if (at == slots_.size()) return kResHostNotFound;
    const Slot& entry = slots_[at];
    if (entry.type != type) return kResHostWrongType;
    if (type == kDictTypeInterface) {
        if (size < kDictInterfaceSize) return kResBadParameter;
        // The pointer is copied without AddRef: the dictionary keeps its reference and the caller
        // gains none.
        std::memcpy(buffer, &entry.object, sizeof(entry.object));
        return kResOk;
    }
    if (type == kDictTypeText) {
        if (size == 0) return kResBadParameter;
        // Text is cut to fit and always ended with a NUL: "hello" read into 4 bytes gives "hel"
        // and still succeeds.
        const std::size_t n = std::min<std::size_t>(entry.valueBytes, size - 1);
        if (n > 0) std::memcpy(buffer, entry.value, n);
        static_cast<char*>(buffer)[n] = '\0';
        return kResOk;
    }
    // Other types are not cut: a buffer smaller than the stored value is refused and left
    // untouched.
    if (size < entry.valueBytes) return kResBadParameter;
    std::memcpy(buffer, entry.value, entry.valueBytes);
    return kResOk;
}

KelResult Dict::Put(std::uint32_t type, const void* data, std::uint32_t size, const char* key) {
    if (FaultHit("HostDict::Put")) return FaultCode();
    if (key == nullptr || data == nullptr || !KnownType(type)) return kResBadParameter;
    const std::uint32_t fixed = FixedSize(type);
    if (fixed != 0 && size != fixed) return kResBadParameter;
    // A list must be whole GUIDs; a size of 0 passes and stores an empty list.
    if (type == kDictTypeGuidList && size % kDictGuidSize != 0) return kResBadParameter;
    IKelUnknown* object = nullptr;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t byteCount = 0;
    if (type == kDictTypeInterface) {
        std::memcpy(&object, data, sizeof(object));
    } else if (type == kDictTypeText) {
        const char* text = static_cast<const char*>(data);
        bytes = reinterpret_cast<const std::uint8_t*>(text);
        // Size 0 means the text runs to its NUL; otherwise it ends at the first NUL or after size
        // bytes. The NUL itself is not stored.
        byteCount = static_cast<std::uint32_t>(size == 0 ? std::strlen(text) : strnlen(text, size));
    } else {
        bytes = static_cast<const std::uint8_t*>(data);
        byteCount = size;
    }
    const std::string_view name(key);
    const std::size_t at = placeOf(name);
    // The new object is held before an old one is let go: it may be the same.
    if (object != nullptr) object->AddRef();
    if (at < slots_.size()) {
        Slot& existing = slots_[at];
        if (existing.type == kDictTypeInterface) {
            if (existing.object != nullptr) existing.object->Release();
            // The union still holds the old object's address. Clearing it and setting room to 0
            // makes a following byte value take fresh arena space instead of being written over
            // the object.
            existing.value = nullptr;
            existing.room = 0;
        }
        existing.type = type;
        if (type == kDictTypeInterface) {
            existing.object = object;
            existing.valueBytes = 0;
            return kResOk;
        }
        // A value that fits reuses its space. After 4 bytes, a 10-byte value takes new room, and a
        // later 6-byte one stays there; the outgrown bytes remain unused in the arena.
        if (byteCount > existing.room) {
            existing.value = arena_.take(byteCount);
            existing.room = byteCount;
        }
        if (byteCount > 0) std::memcpy(existing.value, bytes, byteCount);
        existing.valueBytes = byteCount;
        return kResOk;
    }
    Slot slot{};
    // The key is copied so that the caller's string may go, and NUL-ended because GetEntry hands
    // it out as a C string.
    auto* keyCopy = reinterpret_cast<char*>(arena_.take(name.size() + 1));
    std::memcpy(keyCopy, name.data(), name.size());
    keyCopy[name.size()] = '\0';
    slot.key = keyCopy;
    slot.keyBytes = static_cast<std::uint32_t>(name.size());
    slot.type = type;
    if (type == kDictTypeInterface) {
        slot.object = object;
    } else if (byteCount > 0) {
        slot.value = arena_.take(byteCount);
        std::memcpy(slot.value, bytes, byteCount);
        slot.valueBytes = byteCount;
        slot.room = byteCount;
    }
    // The slot must be in the list before the index is updated, as indexSlot reads its key from
    // there.
    slots_.push_back(slot);
    // The 16th entry builds the index over all slots, the new one included, so it needs no
    // indexSlot of its own.
    if (slots_.size() == kIndexedFrom) {
        rebuildIndex(kFirstIndexCapacity);
    } else if (index_ != nullptr) {
        // With 64 cells, 32 entries still fit (32 * 2 = 64); the 33rd doubles the index to 128
        // cells, and the rebuild enters it too.
        if (slots_.size() * kIndexSpread > indexCapacity_) rebuildIndex(indexCapacity_ * 2);
        else indexSlot(slots_.size() - 1);
    }
    return kResOk;
}

KelResult Dict::Count(std::uint32_t* count) {
    if (FaultHit("HostDict::Count")) return FaultCode();
    *count = static_cast<std::uint32_t>(slots_.size());
    return kResOk;
}

KelResult Dict::GetEntry(std::uint32_t index, std::uint32_t* type, std::uint32_t, const char** key) {
    if (FaultHit("HostDict::GetEntry")) return FaultCode();
    if (index >= slots_.size()) return kResIndexOutOfRange;
    *type = slots_[index].type;
    *key = slots_[index].key;
    // Lets a Get or Put with this very key pointer skip the search. It works because the arena
    // does not move keys.
    enumerated_ = index;
    return kResOk;
}

bool Dict::getInt(std::string_view key, std::int32_t& value) const {
    const std::optional<Entry> e = find(key);
    if (!e || e->type != kDictTypeInt32) return false;
    // Put accepted only the exact size for this type, so the bytes suffice. They are copied
    // because the arena does not align them.
    std::memcpy(&value, e->bytes.data(), sizeof(value));
    return true;
}

bool Dict::getText(std::string_view key, std::string& value) const {
    const std::optional<Entry> e = find(key);
    if (!e || e->type != kDictTypeText) return false;
    value.assign(e->bytes.begin(), e->bytes.end());
    return true;
}

bool Dict::getGuid(std::string_view key, KelGuid& value) const {
    const std::optional<Entry> e = find(key);
    if (!e || e->type != kDictTypeGuid) return false;
    std::memcpy(&value, e->bytes.data(), sizeof(value));
    return true;
}

// A missing key, another type and a stored empty list all give an empty result.
std::vector<KelGuid> Dict::getGuidList(std::string_view key) const {
    std::vector<KelGuid> list;
    const std::optional<Entry> e = find(key);
    if (!e || e->type != kDictTypeGuidList) return list;
    list.resize(e->bytes.size() / sizeof(KelGuid));
    std::memcpy(list.data(), e->bytes.data(), list.size() * sizeof(KelGuid));
    return list;
}

// The pointer is borrowed, with no AddRef. Null means no entry, another type or a stored null
// object.
IKelUnknown* Dict::getObject(std::string_view key) const {
    const std::optional<Entry> e = find(key);
    return e && e->type == kDictTypeInterface ? e->object : nullptr;
}

}  // namespace hostkit
