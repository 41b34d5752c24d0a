// The host's typed dictionary: entries keep the order they were put in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host_object.h"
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
        std::string key;
        std::uint32_t type = 0;
        std::vector<std::uint8_t> bytes;  // for type 1: none; the pointer is in `object`
        IKelUnknown* object = nullptr;
    };
    const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }
    const Entry* find(const std::string& key) const;
    bool getInt(const std::string& key, std::int32_t& value) const;
    bool getText(const std::string& key, std::string& value) const;
    bool getGuid(const std::string& key, KelGuid& value) const;
    std::vector<KelGuid> getGuidList(const std::string& key) const;
    IKelUnknown* getObject(const std::string& key) const;

private:
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace hostkit
