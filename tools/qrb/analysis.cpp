/*
 * Decodes the start of a QRB file into a HeaderView, then judges that view, with an optional frame
 * walk, its tags and its suspect frames, into an ordered list of findings. ReadHeaderView must
 * come first, because FileFindings reads only the view and never the raw bytes. Header checks run
 * before data checks, and a header that is cut short ends the list at once. A finding about a
 * header field can also carry the value that field ought to hold. VerifyProblems keeps just the
 * text of the findings, while TrueValueOf and HasFinding look them up by field. No state is kept
 * between calls.
 */
#include "qrb/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "module/format/qrb_header.h"
#include "qrb/file_rules.h"

namespace qrbtool {

namespace {

// The first field of the run that the first `size` bytes do not hold whole, or null.
const QrbHeaderField* FirstCutField(QrbFieldRun fields, std::size_t size) {
    // A field that ends exactly at size is held whole: offset 4 with width 4 fits 8 bytes but is
    // cut at 7. The sum is made in size_t, so it cannot wrap in a narrower field type.
    for (const QrbHeaderField& field : fields)
        if (static_cast<std::size_t>(field.offset) + field.width > size) return &field;
    return nullptr;
}

// strnlen stops at the first zero byte or at the field's width, so text that fills its field
// without a terminator is not read past its end.
std::string FixedText(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

}  // namespace

// Decodes in two stages: the common fields first, since they hold the version, then the tag and
// generation 3 fields unless the file is old or already cut. Fields that are not decoded stay 0 in
// the view.
HeaderView ReadHeaderView(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize) {
    HeaderView v;
    v.fileSize = fileSize;
    // Bytes of the buffer beyond the file's stated size do not count as part of the file.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize));
    // The header image holds the bytes before the first field the file ends
    // inside; the rest of it reads as 0.
    std::uint8_t image[kQrbHeaderBytes] = {};
    const QrbHeaderField* cut = FirstCutField(QrbCommonFields(), size);
    const std::size_t held = cut != nullptr ? cut->offset : std::min<std::size_t>(size, kQrbHeaderBytes);
    // An empty read may come with a null pointer, which memcpy must not be given even for 0 bytes.
    if (held > 0) std::memcpy(image, bytes, held);
    QrbFileHeader h{};
    DecodeQrbCommonFields(image, h);
    // A version field that was cut reads as 0 in the image, so the generation is judged only when
    // the field is held whole.
    v.oldGeneration = held >= kQrbVersionOffset + kQrbWord32Bytes && QrbIsOldGeneration(h.version);
    if (cut == nullptr && !v.oldGeneration) {
        cut = FirstCutField(QrbTagFields(), size);
        if (cut == nullptr) cut = FirstCutField(QrbGeneration3Fields(), size);
        // The copy above stopped at size, not at a field boundary, so it may have brought in part
        // of the field now found cut. Clearing from that field on keeps a half-read number from
        // being decoded as a value.
        if (cut != nullptr) std::memset(image + cut->offset, 0, kQrbHeaderBytes - cut->offset);
        DecodeQrbGeneration3Fields(image, h);
        v.tagMatches = QrbTagMatches(image);
    }
    if (cut != nullptr) v.cutAt = cut->name;
    v.complete = cut == nullptr;

    v.headerLength = h.headerLength;
    v.version = h.version;
    v.sampleRate = h.sampleRate;
    v.bitRate = h.bitRate;
    v.carriedWord = h.carriedWord;
    v.frameCount = h.frameCount;
    v.loopStartMs = h.loopStartMs;
    v.loopEndMs = h.loopEndMs;
    v.bytesPerSample = h.bytesPerSample;
    v.channels = h.channels;
    std::memcpy(v.tag, h.tag, kQrbTagBytes);
    v.codecClassId = h.codecClassId;
    v.notice = FixedText(h.notice, kQrbNoticeBytes);
    v.anchorCount = h.anchorCount;

    if (v.complete && !v.oldGeneration) {
        // Two counts of whole entries: those in the buffer, which can be decoded, and those in the
        // file, which decide what is missing. The division drops an entry that is only partly
        // there.
        const std::uint64_t present =
            size > kQrbAnchorTableOffset ? (size - kQrbAnchorTableOffset) / kQrbAnchorEntryBytes : 0;
        const std::uint64_t inFile =
            fileSize > kQrbAnchorTableOffset ? (fileSize - kQrbAnchorTableOffset) / kQrbAnchorEntryBytes : 0;
        // Bounded by the entries at hand, so a huge stated count neither reserves huge memory nor
        // reads past the buffer.
        const std::uint64_t listed = std::min<std::uint64_t>(v.anchorCount, present);
        v.anchors.reserve(static_cast<std::size_t>(listed));
        for (std::uint64_t i = 0; i < listed; ++i) {
            const QrbAnchorEntry entry =
                DecodeQrbAnchorEntry(bytes + kQrbAnchorTableOffset + i * kQrbAnchorEntryBytes);
            v.anchors.push_back(AnchorView{entry.timeMs, FixedText(entry.label, kQrbAnchorLabelBytes)});
        }
        // Measured against the file, not the buffer: a count of 5 with room for 3 entries gives 2
        // missing, however few bytes were passed in.
        v.missingAnchors = v.anchorCount > inFile ? v.anchorCount - inFile : 0;
    }
    // Widened to 64 bits before the addition, so a headerLength near 0xFFFFFFFF gives an offset
    // past the end of the file instead of wrapping to a small one.
    v.dataOffset = static_cast<std::uint64_t>(v.headerLength) + kQrbHeaderLengthFieldBytes;
    v.dataSize = v.complete && v.dataOffset < fileSize ? fileSize - v.dataOffset : 0;
    return v;
}

// The backslash is escaped too, as \x5C, so text that already holds the characters \x41 cannot be
// confused with an escaped byte. The unsigned cast keeps bytes from 0x80 up from printing as
// sign-extended values.
std::string Printable(const std::string& text) {
    constexpr unsigned char kFirstPrintable = 0x20;
    constexpr unsigned char kLastPrintable = 0x7E;
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= kFirstPrintable && c <= kLastPrintable && c != '\\') {
            out.push_back(ch);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

// The order of the checks is the order of the report. A null walk gives the header's findings
// alone, and null tags or suspects just leave out their lines.
std::vector<Finding> FileFindings(const HeaderView& h, const FrameWalk* walk, const DataTags* tags,
                                  const std::vector<SuspectFrame>* suspects) {
    std::vector<Finding> p;
    const auto n = [](std::uint64_t v) { return std::to_string(v); };
    const auto add = [&p](HeaderField field, std::string problem, std::optional<std::int64_t> trueValue = {}) {
        p.push_back(Finding{field, std::move(problem), trueValue});
    };
    const auto say = [&add](std::string problem) { add(HeaderField::kNone, std::move(problem)); };
    if (!h.complete) {
        // Fields from the cut on read as 0, so further checks would report faults the file does
        // not have.
        say("the file ends inside the header, at " + h.cutAt + " (" + n(h.fileSize) + " bytes)");
        return p;
    }
    if (h.oldGeneration) {
        // Old-generation headers are held to one fixed length, and neither the tag nor the anchor
        // table is checked for them.
        if (h.headerLength != kQrbOldHeaderLength)
            add(HeaderField::kHeaderLength, "headerLength is " + n(h.headerLength) +
                                                " but an old-generation header needs " + n(kQrbOldHeaderLength));
    } else {
        if (!h.tagMatches) add(HeaderField::kTag, "the tag " + TagPlace() + " is not \"" + TagText() + "\"");
        const std::uint64_t expected = HeaderLengthFor(h.anchorCount);
        if (h.headerLength != expected)
            add(HeaderField::kHeaderLength, "headerLength is " + n(h.headerLength) + " but " + n(h.anchorCount) +
                                                " anchors need " + n(expected));
        if (h.missingAnchors > 0)
            say("the file ends inside the anchor table: " + n(h.missingAnchors) + " of " + n(h.anchorCount) +
                " anchors are missing");
    }
    if (h.dataOffset > h.fileSize)
        say("the data would start at byte " + n(h.dataOffset) + ", past the end of the file (" + n(h.fileSize) +
            " bytes)");
    else if (h.dataSize == 0)
        say("there is no data");

    // The frames' own values, where a walk found frames.
    const FrameWalk* frames = walk != nullptr && walk->frames > 0 ? walk : nullptr;
    // Each stays empty where the frames give no single answer: no rate if it changes between
    // frames, no length if the walk did not reach all the data. Mixed channel counts take the MPEG
    // maximum instead.
    std::optional<std::int64_t> rate, channels, length, bitRate;
    if (frames != nullptr) {
        if (frames->sampleRate != 0) rate = frames->sampleRate;
        channels = frames->channels != 0 ? frames->channels : kMaxMpegChannels;
        if (!frames->beyondReach) length = TrueFrameCount(*frames);
        bitRate = TrueBitRate(*frames);
    }
    if (!IsSampleRate(h.sampleRate))
        add(HeaderField::kSampleRate, "sampleRate " + std::to_string(h.sampleRate) + " is not a sample rate", rate);
    if (!IsBitRate(h.bitRate))
        add(HeaderField::kBitRate, "bitRate " + std::to_string(h.bitRate) + " is not a bit rate", bitRate);
    if (!IsLength(h.frameCount))
        add(HeaderField::kFrameCount, "frameCount " + std::to_string(h.frameCount) + " is not a length", length);
    if (!IsSampleSize(h.bytesPerSample))
        add(HeaderField::kBytesPerSample,
            "bytesPerSample " + std::to_string(h.bytesPerSample) + " is not a sample size", kDecodedBytesPerSample);
    if (!IsChannelCount(h.channels))
        add(HeaderField::kChannels, "channels " + std::to_string(h.channels) + " is not 1 or 2", channels);

    // Anchors and loop points within the sound.
    if (h.sampleRate > 0 && h.frameCount > 0) {
        // Reached only with a positive rate and length, as the sound has no usable duration
        // otherwise.
        const double soundMs = SoundMs(h.frameCount, h.sampleRate);
        const std::string end =
            " lies past the end of the sound (" + n(static_cast<std::uint64_t>(soundMs)) + " ms)";
        // The first anchor past the end, and how many more there are.
        std::size_t first = h.anchors.size();
        std::uint64_t past = 0;
        for (std::size_t i = 0; i < h.anchors.size(); ++i) {
            if (!PastTheEnd(h.anchors[i].timeMs, soundMs)) continue;
            // Remembers the index of the first late anchor only. If the anchors at indexes 1, 4
            // and 5 are late, past ends at 3 and first at 1, which reads as anchor 2 and 2 more
            // anchors.
            if (past++ == 0) first = i;
        }
        const std::string more = past == 2 ? ", and 1 more anchor"
                                 : past > 2  ? ", and " + n(past - 1) + " more anchors"
                                             : std::string();
        if (past > 0)
            say("anchor " + n(first + 1) + " (\"" + Printable(h.anchors[first].label) + "\") at " +
                n(h.anchors[first].timeMs) + " ms" + end + more);
        // The stored word may be the 0xFFFFFFFF that means no loop point, so the checks use what
        // QrbLoopMs makes of it.
        const std::uint32_t loopStart = QrbLoopMs(h.loopStartMs);
        const std::uint32_t loopEnd = QrbLoopMs(h.loopEndMs);
        if (PastTheEnd(loopStart, soundMs)) say("loopStartMs " + n(loopStart) + end);
        if (PastTheEnd(loopEnd, soundMs)) say("loopEndMs " + n(loopEnd) + end);
        if (LoopReversed(loopStart, loopEnd))
            say("loopStartMs " + n(loopStart) + " lies after loopEndMs " + n(loopEnd));
    }

    if (walk == nullptr) return p;
    const FrameWalk& w = *walk;
    if (w.frames == 0) {
        say(w.lastFrameCut ? "the data holds no whole MPEG audio frame, only a cut one"
                           : "the data holds no MPEG audio frames");
    } else {
        const DataTags none;
        const DataTags& t = tags != nullptr ? *tags : none;
        if (t.id3v2Bytes > 0) say("an ID3v2 tag before the first frame (" + n(t.id3v2Bytes) + " bytes)");
        // Compared before subtracting, so the unsigned difference cannot wrap. With 1034 leading
        // bytes and a tag of 1024, 10 bytes are reported.
        if (w.leadingBytes > t.id3v2Bytes)
            say(n(w.leadingBytes - t.id3v2Bytes) + " bytes before the first frame are not frames");
        if (w.gaps > 0)
            say(n(w.gaps) + (w.gaps == 1 ? " run" : " runs") + " of bytes between frames " +
                (w.gaps == 1 ? "is" : "are") + " not frames");
        if (suspects != nullptr)
            for (const SuspectFrame& f : *suspects)
                say("the frame at data offset " + n(f.offset) + " is suspect: " + SuspectReason(f));
        // End tags are named only if they fit in the trailing bytes: 200 trailing bytes with 128
        // of tags leave 72 that are not frames. Tags larger than the trailing bytes are ignored
        // and all those bytes are reported.
        if (!w.lastFrameCut && t.endBytes() > 0 && t.endBytes() <= w.trailingBytes) {
            say(EndTagWords(t) + " after the last frame (" + n(t.endBytes()) + " bytes)");
            if (w.trailingBytes > t.endBytes())
                say(n(w.trailingBytes - t.endBytes()) + " bytes after the last frame are not frames");
        } else if (w.trailingBytes > 0 && !w.lastFrameCut) {
            say(n(w.trailingBytes) + " bytes after the last frame are not frames");
        }
    }
    // Stands outside the branch above because a cut frame can be the only one in the data.
    if (w.lastFrameCut)
        say("the last frame, at data offset " + n(w.cutFrameOffset) + ", is cut: " + n(w.cutFrameHeld) + " of its " +
            n(w.cutFrameSize) + " bytes are there");
    if (w.beyondReach)
        say("the data is longer than the bit reader's reach; frames past byte " + n(w.examinedBytes) +
            " were not examined");
    // What follows compares the header with the frames, so it needs at least one whole frame.
    if (w.frames == 0) return p;

    // A walk rate of 0 means the rate changes, so there is nothing to compare and the next line
    // reports that instead.
    if (w.sampleRate != 0 && h.sampleRate != w.sampleRate)
        add(HeaderField::kSampleRate, "sampleRate is " + std::to_string(h.sampleRate) + " but the frames are at " +
                                          std::to_string(w.sampleRate) + " Hz",
            rate);
    if (w.sampleRate == 0) say("the frames change their sample rate");
    if (w.channels == 0) say("the frames change their channel count");
    if (w.channels != 0 && h.channels > 0 && h.channels != w.channels)
        add(HeaderField::kChannels, "channels is " + std::to_string(h.channels) + " but the frames have " +
                                        std::to_string(w.channels),
            channels);
    // The total is known only if the walk saw all the data; a partial sum would make a correct
    // frameCount look too large.
    if (h.frameCount > 0 && !w.beyondReach) {
        const std::uint64_t count = static_cast<std::uint64_t>(h.frameCount);
        if (!FrameCountFits(count, w)) {
            // Says "only" when the header promises more than is there: 1000 against 900 held reads
            // "only 900", while 800 against 900 reads "900".
            const std::string held = (count > w.samplesPerChannel ? "only " : "") + n(w.samplesPerChannel);
            add(HeaderField::kFrameCount,
                "frameCount is " + n(count) + " but the frames hold " + held + " sample frames", length);
        }
    }
    if (h.bitRate > 0 && !BitRateFits(h.bitRate, w)) {
        // One rate prints as "128", a spread as "128 to 320".
        const std::string top =
            w.minBitRateKbps == w.maxBitRateKbps ? std::string() : " to " + std::to_string(w.maxBitRateKbps);
        const std::string range = std::to_string(w.minBitRateKbps) + top;
        add(HeaderField::kBitRate,
            "bitRate is " + std::to_string(h.bitRate) + " but the frames run at " + range + " kbit/s", bitRate);
    }
    // An info frame that counts other frames than follow it puts a gapless decoder off the sound.
    if (w.info.present && w.info.recordsFrames && !w.beyondReach && w.info.recordedFrames != w.frames - 1)
        say("the info frame records " + std::to_string(w.info.recordedFrames) + " frames but " +
            std::to_string(w.frames - 1) + " follow it");
    return p;
}

// The first finding on the field that has a value wins; one without a value is passed over and the
// search goes on.
std::int64_t TrueValueOf(const std::vector<Finding>& findings, HeaderField field, std::int64_t stored) {
    for (const Finding& f : findings)
        if (f.field == field && f.trueValue) return *f.trueValue;
    return stored;
}

// Also true for a finding without a true value, in which case TrueValueOf may still return the
// stored one.
bool HasFinding(const std::vector<Finding>& findings, HeaderField field) {
    return std::any_of(findings.begin(), findings.end(), [field](const Finding& f) { return f.field == field; });
}

std::vector<std::string> VerifyProblems(const HeaderView& h, const FrameWalk* walk, const DataTags* tags,
                                        const std::vector<SuspectFrame>* suspects) {
    std::vector<std::string> lines;
    // With no data the walk is withheld, or "there is no data" would be followed by a second line
    // about missing frames. The findings are a temporary, so their texts can be moved out.
    for (Finding& f : FileFindings(h, h.dataSize > 0 ? walk : nullptr, tags, suspects))
        lines.push_back(std::move(f.problem));
    return lines;
}

}  // namespace qrbtool
