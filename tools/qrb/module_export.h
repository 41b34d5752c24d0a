// Writing a QRB file as the host does: the module's writer, a source reader
// that delivers the sound, and the writer's options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "output_file.h"

namespace qrbtool {

struct ExportSettings {
    std::optional<std::int32_t> rate;
    std::optional<std::int32_t> bitRateKbps;
    bool mix = false;
};

// Exports what source delivers into the
// temporary file of out, the output file at `output`, leaving the commit to
// the caller; input names the sound in messages. Throws a ToolError when
// the module fails, and a usage error for a rate or bit rate the host's
// conversion does not encode at.
void ExportInto(OutputFile& out, const std::string& output, const std::string& input, KelRef<IKelReader> source,
                const ExportSettings& settings);

// The same into a new file at output, committed at once.
void Export(const std::string& input, const std::string& output, KelRef<IKelReader> source,
            const ExportSettings& settings);

}  // namespace qrbtool
