// Reading a QRB file as the host does: checks on the path, the raw header
// view, and an import through the module's reader in plain mode, whose data
// stream is kept and read in pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_receptors.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace qrbtool {

// The size of a readable file that the host's streams can address; throws a
// ToolError otherwise.
std::uint64_t CheckInputFile(const std::string& path);

// The raw header of a QRB file (after CheckInputFile).
HeaderView ReadHeaderOf(const std::string& path, std::uint64_t fileSize);

// Its fixed fields only, no anchor entry: enough to tell whether a file is a
// QRB file without reading a table that another kind of file's bytes would
// claim to hold.
HeaderView ReadFixedHeaderOf(const std::string& path, std::uint64_t fileSize);

// Where the module's reader has the data of a file with this header begin:
// the header length and its own four bytes in the reader's 32-bit sums,
// clamped to the file's end as the host clamps the data stream.
std::uint32_t ImportedDataOffset(const HeaderView& header);

// The frames of `size` bytes of the file from byte `offset`, walked in
// parts side by side where the data is long enough to pay for it, each part
// over a file stream of its own; throws a ToolError when the file cannot be
// opened.
FrameWalk WalkFileRegion(const std::string& path, std::uint32_t offset, std::uint32_t size);
// Notes in walk whether the first frame of the data at dataOffset is an info
// frame, and what it records; WalkFileRegion does it.
void NoteInfoFrame(const std::string& path, std::uint32_t dataOffset, FrameWalk& walk);

// One import of a QRB file through the module's reader.
class ImportedSound {
public:
    // Throws a ToolError when the module cannot import the file. Plain
    // mode hands over the data bytes as stored, Decode mode decoded samples.
    explicit ImportedSound(const std::string& path, hostkit::ReceptorMode mode = hostkit::ReceptorMode::Plain);
    ~ImportedSound();
    ImportedSound(const ImportedSound&) = delete;
    ImportedSound& operator=(const ImportedSound&) = delete;

    const SoundFormatRecord& description() const { return receptor_->received().description; }
    // The anchors the reader delivered (until release()).
    const std::vector<hostkit::ReceivedAnchor>& anchors() const;
    // The data stream the reader handed over (the data bytes alone, or the
    // decoded samples).
    HostStream* data() const { return receptor_->keptStream(); }
    std::uint32_t dataSize() const;
    // Lets go of the file and the module's objects (the destructor does too);
    // nothing of the sound may be used after.
    void release();

private:
    KelRef<IKelReader> reader_;
    KelRef<hostkit::FileRef> file_;
    KelRef<hostkit::StreamSoundReceptor> receptor_;
};

}  // namespace qrbtool
