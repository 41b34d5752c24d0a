// Driving an import through the module's reader as the host does it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/core/host.h"
#include "hostkit/core/host_receptors.h"
#include "hostkit/core/loader.h"
#include "hostkit/core/stream_base.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace qrbtest {

// A fresh reader of the agent, with SetFile done on a reference to path.
struct ImportRun {
    KelRef<IKelReader> reader;
    KelRef<hostkit::FileRef> file;
    ImportRun(hostkit::LoadedModule& module, const std::string& path);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;
    KelResult import(IKelUnknown* receptor, const KelGuid& iid) { return reader->Import(receptor, &iid); }
    // The file stream the host handed out for the last import.
    hostkit::StreamBase* stream() const;
};

// Writes bytes to a fresh scratch file and gives its path.
std::string ScratchFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

}  // namespace qrbtest
