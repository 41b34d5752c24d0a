/*
 * Reads a FLAC file's cue sheet with its titles, and adds a cue sheet to a finished file, both by
 * loading the metadata into a libFLAC chain and walking it with an iterator. File access goes
 * through one table of callbacks over a C stream. Adding builds the new block, swaps it for the
 * old ones within the chain in memory, and leaves the file alone until WriteChain runs as the last
 * step. Blocks belong to the calling code until they are inserted, and to the chain from then on.
 */
#include "flac_cue_sheet.h"

#include <FLAC/metadata.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "hostkit/core/file_open.h"
#include "hostkit/core/temporary_file.h"

namespace hostkit {

namespace {

constexpr char kCueSheetComment[] = "CUESHEET";
constexpr char kTitleComment[] = "TITLE[";
// The lead-out is told by its track number, which differs between CD sheets and others.
constexpr unsigned kNonCdLeadOut = 255;
constexpr unsigned kCdLeadOut = 170;
constexpr unsigned kTrackIndex = 1;

struct ChainDeleter {
    void operator()(FLAC__Metadata_Chain* c) const { FLAC__metadata_chain_delete(c); }
};
// An iterator points into a chain it does not own, so both users declare the Iterator after the
// Chain and it is destroyed first.
struct IteratorDeleter {
    void operator()(FLAC__Metadata_Iterator* i) const { FLAC__metadata_iterator_delete(i); }
};
using Chain = std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter>;
using Iterator = std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter>;

// Vorbis comment names are ASCII and compare without case.
bool BeginsWithName(const std::string& entry, const char* name) {
    const std::size_t n = std::strlen(name);
    if (entry.size() < n) return false;
    // The casts matter: toupper is undefined for a negative char, which UTF-8 bytes can be.
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(entry[i])) != std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string EntryText(const FLAC__StreamMetadata_VorbisComment_Entry& e) {
    // The entry carries its own length, so a zero byte inside the text does not end it.
    return std::string(reinterpret_cast<const char*>(e.entry), e.length);
}

// "TITLE[n]=text" gives n and text.
bool TitleOf(const std::string& entry, unsigned& number, std::string& title) {
    const std::size_t n = std::strlen(kTitleComment);
    if (entry.size() <= n || !BeginsWithName(entry, kTitleComment)) return false;
    const auto close = entry.find("]=", n);
    // Refuses an empty number, as in "TITLE[]=text".
    if (close == std::string::npos || close == n) return false;
    // One to three digits pass, so stoul below can neither throw nor overflow. For
    // "title[12]=Intro", n is 6 and close is 8, which gives number 12 and the text from byte 10,
    // "Intro".
    for (std::size_t i = n; i < close; ++i)
        if (entry[i] < '0' || entry[i] > '9' || close - n > 3) return false;
    number = static_cast<unsigned>(std::stoul(entry.substr(n, close - n)));
    title = entry.substr(close + 2);
    return true;
}

// libFLAC's file calls over a C stream; its writes go through WriteToCFile.
std::size_t ReadStream(void* ptr, std::size_t size, std::size_t count, FLAC__IOHandle handle) {
    return std::fread(ptr, size, count, static_cast<std::FILE*>(handle));
}
std::size_t WriteStream(const void* ptr, std::size_t size, std::size_t count, FLAC__IOHandle handle) {
    // All or nothing: a write that fails partway is reported as no items written.
    return WriteToCFile(static_cast<std::FILE*>(handle), ptr, size * count) == 0 ? count : 0;
}
int SeekStream(FLAC__IOHandle handle, FLAC__int64 offset, int whence) {
    return fseeko64(static_cast<std::FILE*>(handle), offset, whence);
}
FLAC__int64 TellStream(FLAC__IOHandle handle) { return ftello64(static_cast<std::FILE*>(handle)); }
int EndOfStream(FLAC__IOHandle handle) { return std::feof(static_cast<std::FILE*>(handle)); }

// The last entry, the close call, is null because the stream stays with whoever opened it.
const FLAC__IOCallbacks kStreamCalls = {ReadStream, WriteStream, SeekStream, TellStream, EndOfStream, nullptr};

constexpr std::size_t kCopyBytes = 1u << 16;

// Copies the whole of from over the start of to; false when a call fails.
bool CopyOver(std::FILE* from, std::FILE* to) {
    if (fseeko64(from, 0, SEEK_SET) != 0 || fseeko64(to, 0, SEEK_SET) != 0) return false;
    std::vector<char> buffer(kCopyBytes);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), from);
        if (got > 0 && WriteToCFile(to, buffer.data(), got) != 0) return false;
        // A short read is either the end or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second round that reads nothing.
        if (got < buffer.size()) return !std::ferror(from);
    }
}

// Writes the chain back into file: in place when its padding makes room,
// else whole into a temporary file and from there over file (which only
// grows: a cue sheet and a comment are added).
bool WriteChain(FLAC__Metadata_Chain* chain, std::FILE* file, std::string& error) {
    // The flag that lets padding be used has to match the one given to the write call, since
    // libFLAC refuses a write of the other sort than the check called for.
    if (!FLAC__metadata_chain_check_if_tempfile_needed(chain, true)) {
        if (FLAC__metadata_chain_write_with_callbacks(chain, true, file, kStreamCalls)) return true;
        return error = FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain)], false;
    }
    // The old length is taken first, for the comparison with the rewritten file below.
    const long long before = fseeko64(file, 0, SEEK_END) == 0 ? ftello64(file) : -1;
    std::unique_ptr<std::FILE, CFileCloser> temporary(OpenTemporaryFile());
    if (!temporary || before < 0) return error = std::strerror(errno), false;
    if (!FLAC__metadata_chain_write_with_callbacks_and_tempfile(chain, true, file, kStreamCalls, temporary.get(),
                                                                kStreamCalls))
        return error = FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain)], false;
    // Flushing now brings out a write error while the original is still whole.
    if (std::fflush(temporary.get()) != 0 || fseeko64(temporary.get(), 0, SEEK_END) != 0)
        return error = std::strerror(errno), false;
    // CopyOver never truncates, so a shorter result would leave the old file's last bytes behind
    // the new ones.
    if (ftello64(temporary.get()) < before) return error = "the file would have shrunk", false;
    // A failure that left errno at zero still needs a reason, hence EIO.
    if (!CopyOver(temporary.get(), file)) return error = std::strerror(errno != 0 ? errno : EIO), false;
    return true;
}

std::string ChainError(FLAC__Metadata_Chain* chain) {
    return FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain)];
}

}  // namespace

bool ReadFlacCueSheet(const std::string& path, FlacCueSheet& sheet) {
    sheet = FlacCueSheet{};
    // Read through a stream opened here, so that the name reaches the system
    // as every other file's does (through the wide calls on Windows), not as
    // libFLAC would convert it.
    std::unique_ptr<std::FILE, CFileCloser> file(OpenCFile(path, FileMode::Read));
    Chain chain(FLAC__metadata_chain_new());
    if (!file || !chain || !FLAC__metadata_chain_read_with_callbacks(chain.get(), file.get(), kStreamCalls))
        return false;
    Iterator it(FLAC__metadata_iterator_new());
    if (!it) return false;
    FLAC__metadata_iterator_init(it.get(), chain.get());
    bool found = false;
    // Collected apart from the tracks, because the comment block may come before or after the cue
    // sheet; they are joined after the walk.
    std::map<unsigned, std::string> titles;
    // A fresh iterator already stands on the first block, so the body runs before the first step
    // forward.
    do {
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(it.get());
        // The first cue sheet counts; later ones are passed over.
        if (block->type == FLAC__METADATA_TYPE_CUESHEET && !found) {
            found = true;
            const FLAC__StreamMetadata_CueSheet& cue = block->data.cue_sheet;
            const unsigned leadOut = cue.is_cd ? kCdLeadOut : kNonCdLeadOut;
            for (unsigned t = 0; t < cue.num_tracks; ++t) {
                const FLAC__StreamMetadata_CueSheet_Track& track = cue.tracks[t];
                if (track.number == leadOut || track.num_indices == 0) continue;
                FlacCueTrack out;
                out.number = track.number;
                // Index offsets count from their track. A track at 1000 with index 0 at 0 and
                // index 1 at 500 gives 1500; without an index 1, the first index stands in.
                std::uint64_t index = track.indices[0].offset;
                for (unsigned i = 0; i < track.num_indices; ++i)
                    if (track.indices[i].number == kTrackIndex) index = track.indices[i].offset;
                out.offset = track.offset + index;
                sheet.tracks.push_back(out);
            }
        } else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            const FLAC__StreamMetadata_VorbisComment& vc = block->data.vorbis_comment;
            const std::size_t nameBytes = std::strlen(kCueSheetComment);
            for (unsigned i = 0; i < vc.num_comments; ++i) {
                const std::string entry = EntryText(vc.comments[i]);
                unsigned number = 0;
                std::string title;
                // The '=' has to follow the name directly, so "CUESHEETS=x" is not taken. The size
                // test comes first to keep the subscript in range.
                if (entry.size() > nameBytes && entry[nameBytes] == '=' && BeginsWithName(entry, kCueSheetComment))
                    sheet.commentText = entry.substr(nameBytes + 1);
                else if (TitleOf(entry, number, title))
                    titles[number] = title;
            }
        }
    } while (FLAC__metadata_iterator_next(it.get()));
    for (FlacCueTrack& t : sheet.tracks) {
        const auto title = titles.find(t.number);
        if (title != titles.end()) t.title = title->second;
    }
    // Tells of the block alone: commentText may be filled although this is false.
    return found;
}

bool AddFlacCueSheet(std::FILE* file, std::uint64_t totalFrames, const std::vector<std::uint64_t>& offsets,
                     const std::string& commentText, std::string& error) {
    Chain chain(FLAC__metadata_chain_new());
    if (!chain) return error = "out of memory", false;
    // The stream was last used for writing, and C asks for a reposition before reading; the chain
    // also has to be read from the file's start.
    if (fseeko64(file, 0, SEEK_SET) != 0) return error = std::strerror(errno), false;
    if (!FLAC__metadata_chain_read_with_callbacks(chain.get(), file, kStreamCalls))
        return error = ChainError(chain.get()), false;
    Iterator it(FLAC__metadata_iterator_new());
    if (!it) return error = "out of memory", false;

    // The cue sheet: one track of one index per offset, then the lead-out.
    FLAC__StreamMetadata* cue = FLAC__metadata_object_new(FLAC__METADATA_TYPE_CUESHEET);
    if (cue == nullptr) return error = "out of memory", false;
    bool made = true;
    // Runs one step past the offsets, for the lead-out. Two offsets give tracks 1, 2 and 255.
    for (std::size_t i = 0; i <= offsets.size() && made; ++i) {
        const bool leadOut = i == offsets.size();
        made = FLAC__metadata_object_cuesheet_insert_blank_track(cue, static_cast<unsigned>(i));
        if (!made) break;
        FLAC__StreamMetadata_CueSheet_Track& track = cue->data.cue_sheet.tracks[i];
        // The number is a single byte and 255 is taken, so offsets may hold at most
        // kMaxFlacCueTracks entries.
        track.number = static_cast<FLAC__byte>(leadOut ? kNonCdLeadOut : i + 1);
        track.offset = leadOut ? totalFrames : offsets[i];
        if (leadOut) break;
        FLAC__StreamMetadata_CueSheet_Index index{};
        index.number = kTrackIndex;
        // The index stays at offset 0 within its track, so ReadFlacCueSheet gives back offsets[i]
        // itself.
        made = FLAC__metadata_object_cuesheet_track_insert_index(cue, static_cast<unsigned>(i), 0, index);
    }
    const char* violation = nullptr;
    // The false asks for the general rules, without the stricter ones for CDs. The block is not in
    // the chain yet, so the failure paths here delete it themselves.
    if (made && !FLAC__metadata_object_cuesheet_is_legal(cue, false, &violation)) {
        FLAC__metadata_object_delete(cue);
        return error = std::string("the cue sheet is not one FLAC takes: ") + violation, false;
    }
    if (!made) {
        FLAC__metadata_object_delete(cue);
        return error = "out of memory", false;
    }

    // Old cue sheets go; the Vorbis comment block is found or made.
    FLAC__StreamMetadata* comments = nullptr;
    FLAC__metadata_iterator_init(it.get(), chain.get());
    for (bool more = true; more;) {
        const FLAC__MetadataType type = FLAC__metadata_iterator_get_block_type(it.get());
        if (type == FLAC__METADATA_TYPE_CUESHEET) {
            // Leaves padding of the same size and steps the iterator back one block, so the next
            // step lands on that padding and skips nothing.
            FLAC__metadata_iterator_delete_block(it.get(), true);
        } else if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT && comments == nullptr) {
            comments = FLAC__metadata_iterator_get_block(it.get());
        }
        more = FLAC__metadata_iterator_next(it.get());
    }
    // The failed step that ended the loop left the iterator on the last block, so the sheet goes
    // at the end. Once inserted, it is the chain's to free.
    bool ok = FLAC__metadata_iterator_insert_block_after(it.get(), cue);
    if (!ok) FLAC__metadata_object_delete(cue);
    // With an empty commentText the comment block stays as it was.
    if (ok && !commentText.empty()) {
        if (comments == nullptr) {
            comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
            ok = comments != nullptr && FLAC__metadata_iterator_insert_block_after(it.get(), comments);
            if (!ok && comments != nullptr) FLAC__metadata_object_delete(comments);
        }
        FLAC__StreamMetadata_VorbisComment_Entry entry{};
        // Old entries go before the new one is added, so one remains. The final false hands the
        // entry's memory to the block instead of copying it.
        ok = ok && FLAC__metadata_object_vorbiscomment_remove_entries_matching(comments, kCueSheetComment) >= 0 &&
             FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, kCueSheetComment,
                                                                            commentText.c_str()) &&
             FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, false);
    }
    if (!ok) return error = "out of memory", false;
    // Gathers the padding, including what the old sheets left, into one block at the end, which
    // WriteChain may use up. It invalidates the iterator, which is not used again.
    FLAC__metadata_chain_sort_padding(chain.get());
    return WriteChain(chain.get(), file, error);
}

}  // namespace hostkit
