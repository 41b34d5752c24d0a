/*
 * Checks the tool's input files and reads them in three ways: the header alone, a walk over the
 * frames of a byte range, and a full import through the module. CheckInputFile yields the size
 * that the header readers need. A walk opens one stream per part, joins the parts, and then reads
 * the first frame again to see whether it is an info frame. A file that cannot be opened or
 * imported ends in a ToolError with its path, while an info frame that cannot be read is passed
 * over.
 */
#include "input_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "frame_walk_parts.h"
#include "hostkit/core/file_stream.h"
#include "hostkit/core/region_stream.h"
#include "hostkit/core/stream_base.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "input_kind.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "module/format/qrb_header.h"
#include "platform.h"
#include "tool_error.h"
#include "tool_host.h"

namespace qrbtool {

namespace fs = std::filesystem;

std::uint64_t CheckInputFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(fs::u8path(path), error);
    if (error || !fs::exists(status)) throw ToolError(path, "no such file");
    if (fs::is_directory(status)) throw ToolError(path, "is a folder, not a file");
    const std::uint64_t size = fs::file_size(fs::u8path(path), error);
    if (error) throw ToolError(path, "cannot read the file: " + error.message());
    if (size > kMaxAddressableFileBytes)
        throw ToolError(path, "the file is " + std::to_string(size) +
                                  " bytes long; the host's 32-bit stream positions reach only 4 GiB");
    // Existence and size do not show that the file may be read, so it is opened once here; the
    // probe closes on return.
    std::ifstream probe(fs::u8path(path), std::ios::binary);
    if (!probe)
        throw ToolError(path, DescriptorsExhausted() ? "cannot open the file: too many open files"
                                                     : "cannot open the file for reading");
    return size;
}

namespace {

// The fixed fields, then, when withEntries, as many anchor entries as the
// header counts and the file holds, every one of them.
HeaderView ReadHeader(const std::string& path, std::uint64_t fileSize, bool withEntries) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) throw ToolError(path, "cannot open the file for reading");
    const auto limit = static_cast<std::size_t>(fileSize);
    std::vector<std::uint8_t> bytes(std::min<std::size_t>(limit, kQrbAnchorTableOffset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Only bytes really read go on. After a short read the size test below fails too, so no field
    // is decoded from a part-filled buffer.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (withEntries && bytes.size() == kQrbAnchorTableOffset && limit > bytes.size()) {
        QrbFileHeader fields{};
        DecodeQrbCommonFields(bytes.data(), fields);
        DecodeQrbGeneration3Fields(bytes.data(), fields);
        // An old-generation header has no anchor table: its data follows at once.
        const std::uint64_t wanted = QrbIsOldGeneration(fields.version)
                                         ? bytes.size()
                                         : kQrbAnchorTableOffset + std::uint64_t{kQrbAnchorEntryBytes} * fields.anchorCount;
        // The anchor count comes from the file, so the file's size caps it: a header that claims a
        // million entries in a file of 10000 bytes gets a buffer of 10000 at most.
        const auto total = static_cast<std::size_t>(std::min<std::uint64_t>(limit, wanted));
        const std::size_t had = bytes.size();
        bytes.resize(total);
        in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(total - had));
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    }
    return ReadHeaderView(bytes.data(), bytes.size(), fileSize);
}

}  // namespace

HeaderView ReadHeaderOf(const std::string& path, std::uint64_t fileSize) { return ReadHeader(path, fileSize, true); }

HeaderView ReadFixedHeaderOf(const std::string& path, std::uint64_t fileSize) {
    return ReadHeader(path, fileSize, false);
}

std::uint32_t ImportedDataOffset(const HeaderView& header) {
    const std::uint32_t offset = header.headerLength + kQrbHeaderLengthFieldBytes;
    // Keeps the offset from passing the file's end: a sum of 5000 in a file of 3000 bytes gives
    // 3000.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, header.fileSize));
}

FrameWalk WalkFileRegion(const std::string& path, std::uint32_t offset, std::uint32_t size) {
    const unsigned parts = FrameWalkParts(size);
    // Needs no lock, though open changes it: WalkFramesInParts opens its streams one by one on
    // this thread before the walks start.
    bool first = true;
    const DataStreamOpener open = [&]() -> KelRef<HostStream> {
        auto file = KelRef<hostkit::FileStream>::Adopt(new hostkit::FileStream(path, hostkit::FileStream::Mode::Read));
        // Parts side by side read through blocks: mapping and unmapping
        // windows of one file would have them wait on each other.
        if (parts > 1) file->disableMapping();
        const KelResult r = file->Open(hostkit::kOpenRead, 0);
        // Without a first stream there is no walk; without a later one
        // (out of descriptors), fewer parts.
        if (first) Check(r, path, "cannot open the file for reading");
        first = false;
        if (r != kResOk) return {};
        return KelRef<HostStream>::Adopt(new hostkit::RegionStream(file.get(), offset, size));
    };
    FrameWalk walk = WalkFramesInParts(open, size, parts);
    NoteInfoFrame(path, offset, walk);
    return walk;
}

void NoteInfoFrame(const std::string& path, std::uint32_t dataOffset, FrameWalk& walk) {
    if (walk.frames == 0 || walk.firstFrameBytes == 0) return;
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::vector<std::uint8_t> frame(walk.firstFrameBytes);
    // firstOffset counts from the start of the data, not of the file: data at 2048 with its first
    // frame at 10 seeks to 2058.
    in.seekg(static_cast<std::streamoff>(dataOffset) + walk.firstOffset);
    in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    // A failed open or seek ends here as well, since gcount is then 0 and the frame is not empty;
    // walk stays as it was.
    if (in.gcount() != static_cast<std::streamsize>(frame.size())) return;
    const hostkit::PlaybackTimeline t = hostkit::TimelineOf(frame.data(), static_cast<std::uint32_t>(frame.size()));
    if (!t.info.present) return;
    walk.info = t.info;
    // The sound's bit rates are those of the frames after it.
    if (walk.frames > 1) {
        // A lone info frame keeps its own rates, as the later ones would be 0. The frame count,
        // duration and average bit rate still include the info frame.
        walk.minBitRateKbps = walk.laterMinBitRateKbps;
        walk.maxBitRateKbps = walk.laterMaxBitRateKbps;
    }
}

// Leaves a complete import behind or throws: Import runs only after SetFile succeeds, and an
// import that yields no data counts as a failure too.
ImportedSound::ImportedSound(const std::string& path, hostkit::ReceptorMode mode) {
    hostkit::HostSession& session = Session();
    KelResult r = session.module().get(kAgentClassId, reader_);
    Check(r, path, "the module has no reader");
    file_.adopt(new hostkit::FileRef(path));
    receptor_.adopt(new hostkit::StreamSoundReceptor(mode, true));
    receptor_->keepStream(true);
    r = reader_->SetFile(file_.get());
    if (r == kResOk)
        r = reader_->Import(static_cast<IKelReceptorSoundStream*>(receptor_.get()), &IKelReceptorSoundStream::kIid);
    if (r == kResOk && data() == nullptr) r = kResInvalidFile;
    if (r != kResOk) {
        // Said as what it is: the system's limits are no fault of the file.
        const bool exhausted = r == hostkit::kResHostIo && DescriptorsExhausted();
        // Called by hand because a constructor that throws does not run its destructor. The
        // descriptor test comes before it, as letting go of the file may free a descriptor and
        // hide the cause.
        release();
        if (exhausted) throw ToolError(path, "cannot open the file: too many open files", r);
        if (r == kResOutOfMemory) throw ToolError(path, "out of memory", r);
        const std::string other = NotQrbText(path);
        if (!other.empty()) throw ToolError(path, other);
        throw ToolError(path, "the module cannot import the file; qrb verify says what is wrong with it", r);
    }
}

ImportedSound::~ImportedSound() { release(); }

// Lets go in the reverse of the order in which the constructor takes them: reader, file, receptor.
void ImportedSound::release() {
    receptor_.reset();
    file_.reset();
    reader_.reset();
}

const std::vector<hostkit::ReceivedAnchor>& ImportedSound::anchors() const {
    // Static because a reference is returned: a local vector would be gone by then.
    static const std::vector<hostkit::ReceivedAnchor> kNone;
    if (receptor_->anchorReceptor() == nullptr) return kNone;
    return receptor_->anchorReceptor()->anchors();
}

std::uint32_t ImportedSound::dataSize() const {
    std::uint32_t end = 0;
    // 0 stands both for empty data and for a length that could not be read; a caller cannot tell
    // them apart.
    if (data() == nullptr || data()->GetEnd(&end) != kResOk) return 0;
    return end;
}

}  // namespace qrbtool
