#include "dict.h"

#include <algorithm>
#include <cstring>

#include "faults.h"
#include "host_results.h"

namespace hostkit {

namespace {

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

}  // namespace

Dict::~Dict() {
    for (auto& entry : entries_)
        if (entry->object != nullptr) entry->object->Release();
}

const Dict::Entry* Dict::find(const std::string& key) const {
    for (const auto& entry : entries_)
        if (entry->key == key) return entry.get();
    return nullptr;
}

KelResult Dict::Get(std::uint32_t type, void* buffer, std::uint32_t size, const char* key) {
    if (FaultHit("HostDict::Get")) return FaultCode();
    if (key == nullptr || buffer == nullptr) return kResBadParameter;
    const Entry* entry = find(key);
    if (entry == nullptr) return kResHostNotFound;
    if (entry->type != type) return kResHostWrongType;
    if (type == kDictTypeInterface) {
        if (size < kDictInterfaceSize) return kResBadParameter;
        std::memcpy(buffer, &entry->object, sizeof(entry->object));
        return kResOk;
    }
    if (type == kDictTypeText) {
        if (size == 0) return kResBadParameter;
        const std::size_t n = std::min<std::size_t>(entry->bytes.size(), size - 1);
        if (n > 0) std::memcpy(buffer, entry->bytes.data(), n);
        static_cast<char*>(buffer)[n] = '\0';
        return kResOk;
    }
    if (size < entry->bytes.size()) return kResBadParameter;
    std::memcpy(buffer, entry->bytes.data(), entry->bytes.size());
    return kResOk;
}

KelResult Dict::Put(std::uint32_t type, const void* data, std::uint32_t size, const char* key) {
    if (FaultHit("HostDict::Put")) return FaultCode();
    if (key == nullptr || data == nullptr || !KnownType(type)) return kResBadParameter;
    auto entry = std::make_unique<Entry>();
    entry->key = key;
    entry->type = type;
    const std::uint32_t fixed = FixedSize(type);
    if (fixed != 0 && size != fixed) return kResBadParameter;
    if (type == kDictTypeInterface) {
        std::memcpy(&entry->object, data, sizeof(entry->object));
        if (entry->object != nullptr) entry->object->AddRef();
    } else if (type == kDictTypeText) {
        const char* text = static_cast<const char*>(data);
        const std::size_t n = size == 0 ? std::strlen(text) : strnlen(text, size);
        entry->bytes.assign(text, text + n);
    } else {
        if (type == kDictTypeGuidList && size % kDictGuidSize != 0) return kResBadParameter;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        entry->bytes.assign(bytes, bytes + size);
    }
    for (auto& existing : entries_) {
        if (existing->key == entry->key) {
            if (existing->object != nullptr) existing->object->Release();
            existing = std::move(entry);
            return kResOk;
        }
    }
    entries_.push_back(std::move(entry));
    return kResOk;
}

KelResult Dict::Count(std::uint32_t* count) {
    if (FaultHit("HostDict::Count")) return FaultCode();
    *count = static_cast<std::uint32_t>(entries_.size());
    return kResOk;
}

KelResult Dict::GetEntry(std::uint32_t index, std::uint32_t* type, std::uint32_t, const char** key) {
    if (FaultHit("HostDict::GetEntry")) return FaultCode();
    if (index >= entries_.size()) return kResIndexOutOfRange;
    *type = entries_[index]->type;
    *key = entries_[index]->key.c_str();
    return kResOk;
}

bool Dict::getInt(const std::string& key, std::int32_t& value) const {
    const Entry* e = find(key);
    if (e == nullptr || e->type != kDictTypeInt32) return false;
    std::memcpy(&value, e->bytes.data(), sizeof(value));
    return true;
}

bool Dict::getText(const std::string& key, std::string& value) const {
    const Entry* e = find(key);
    if (e == nullptr || e->type != kDictTypeText) return false;
    value.assign(e->bytes.begin(), e->bytes.end());
    return true;
}

bool Dict::getGuid(const std::string& key, KelGuid& value) const {
    const Entry* e = find(key);
    if (e == nullptr || e->type != kDictTypeGuid) return false;
    std::memcpy(&value, e->bytes.data(), sizeof(value));
    return true;
}

std::vector<KelGuid> Dict::getGuidList(const std::string& key) const {
    std::vector<KelGuid> list;
    const Entry* e = find(key);
    if (e == nullptr || e->type != kDictTypeGuidList) return list;
    list.resize(e->bytes.size() / sizeof(KelGuid));
    std::memcpy(list.data(), e->bytes.data(), list.size() * sizeof(KelGuid));
    return list;
}

IKelUnknown* Dict::getObject(const std::string& key) const {
    const Entry* e = find(key);
    return e != nullptr && e->type == kDictTypeInterface ? e->object : nullptr;
}

}  // namespace hostkit
