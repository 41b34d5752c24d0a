// qrb anchors: lists the anchors and loop points of a QRB file and edits
// them, in the order the edits are given, writing the file through the
// module's writer (in place unless -o names another file).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/file_open.h"
#include "module/format/qrb_layout.h"
#include "qrb/anchor_files.h"
#include "qrb/commands/command.h"
#include "qrb/commands/start_time.h"
#include "qrb/file_rules.h"
#include "qrb/input_file.h"
#include "qrb/label_text.h"
#include "qrb/module_export.h"
#include "qrb/output_file.h"
#include "qrb/sound_edit.h"
#include "qrb/tool_error.h"

namespace qrbtool {

namespace {

constexpr double kMaxMs = 4294967295.0;

enum class Op { Add, Remove, Clear, Import, Export, Loop, NoLoop };

struct Edit {
    Op op = Op::Clear;
    std::uint32_t timeMs = 0;
    std::string text;   // the label (UTF-8) or the file's path
    std::string bytes;  // an added or removed label in the code page
    LoopPoints loop;
};

struct Options {
    std::string file;
    std::string output;
    bool json = false;
    std::string encoding = kDefaultLabelEncoding;
    std::vector<std::string> adds, removes, imports, exports, loops;
};

bool ParseMs(const std::string& text, std::uint32_t& ms) {
    double seconds = 0;
    if (!ParseStartTime(text, seconds)) return false;
    const double rounded = std::round(seconds * hostkit::kMsPerSecondReal);
    if (rounded > kMaxMs) return false;
    ms = static_cast<std::uint32_t>(rounded);
    return true;
}

[[noreturn]] void Malformed(const std::string& option, const std::string& what) {
    throw CLI::ValidationError(option, what);
}

// The edits in the order the command line gives them; malformed ones are
// usage errors.
std::vector<Edit> ParseEdits(const CLI::App& cmd, const Options& o, const LabelCodec& codec) {
    std::vector<Edit> edits;
    std::size_t add = 0, remove = 0, import = 0, exportIndex = 0, loop = 0;
    for (const CLI::Option* opt : cmd.parse_order()) {
        const std::string name = opt->get_name();
        Edit e;
        if (name == "--add") {
            const std::string& arg = o.adds[add++];
            const auto eq = arg.find('=');
            if (eq == std::string::npos) Malformed("--add", "\"" + arg + "\" is not TIME=LABEL");
            e.op = Op::Add;
            if (!ParseMs(arg.substr(0, eq), e.timeMs))
                Malformed("--add", "\"" + arg.substr(0, eq) + "\" is not a time (1.5, 1.5s or 2500ms)");
            e.text = arg.substr(eq + 1);
            if (!codec.bytes(e.text, e.bytes))
                Malformed("--add", "the label \"" + e.text + "\" cannot be written in " + codec.encoding());
        } else if (name == "--remove") {
            e.op = Op::Remove;
            e.text = o.removes[remove++];
            if (!codec.bytes(e.text, e.bytes))
                Malformed("--remove", "the label \"" + e.text + "\" cannot be written in " + codec.encoding());
        } else if (name == "--clear") {
            e.op = Op::Clear;
        } else if (name == "--import" || name == "--export") {
            const bool in = name == "--import";
            e.op = in ? Op::Import : Op::Export;
            e.text = in ? o.imports[import++] : o.exports[exportIndex++];
            AnchorFileKind kind;
            if (!AnchorFileKindOf(e.text, kind))
                Malformed(name, "\"" + e.text + "\" is neither a .txt label file nor a .cue sheet");
        } else if (name == "--loop") {
            const std::string& arg = o.loops[loop++];
            const auto comma = arg.find(',');
            e.op = Op::Loop;
            if (comma == std::string::npos || !ParseMs(arg.substr(0, comma), e.loop.startMs) ||
                !ParseMs(arg.substr(comma + 1), e.loop.endMs))
                Malformed("--loop", "\"" + arg + "\" is not START,END (times such as 1.5, 1.5s or 2500ms)");
            if (e.loop.endMs <= e.loop.startMs) Malformed("--loop", "the loop's end must come after its start");
        } else if (name == "--no-loop") {
            e.op = Op::NoLoop;
        } else {
            continue;
        }
        edits.push_back(e);
    }
    return edits;
}

class Editor {
public:
    Editor(const std::string& file, const SoundFormatRecord& d, SoundEdit edit, const LabelCodec& codec)
        : file_(file), soundMs_(SoundMs(d.frameCount, d.sampleRate)), edit_(std::move(edit)), codec_(codec) {
        // Anchors are kept in time order, those of one time as they stand.
        std::stable_sort(edit_.anchors.begin(), edit_.anchors.end(),
                         [](const EditAnchor& a, const EditAnchor& b) { return a.timeMs < b.timeMs; });
    }

    void apply(const Edit& e, const std::string& soundName) {
        switch (e.op) {
            case Op::Add: insert(EditAnchor{e.timeMs, fit(e.bytes, e.text)}); break;
            case Op::Remove: {
                const auto before = edit_.anchors.size();
                auto& a = edit_.anchors;
                a.erase(std::remove_if(a.begin(), a.end(), [&e](const EditAnchor& x) { return x.label == e.bytes; }),
                        a.end());
                if (a.size() == before) throw ToolError(file_, "no anchor is labelled \"" + PrintableText(e.text) + "\"");
                changed_ = true;
                break;
            }
            case Op::Clear:
                edit_.anchors.clear();
                changed_ = true;
                break;
            case Op::Import: {
                const std::vector<TextAnchor> read = ReadAnchorFile(e.text);
                edit_.anchors.clear();
                for (std::size_t i = 0; i < read.size(); ++i) {
                    std::string bytes;
                    if (!codec_.bytes(read[i].label, bytes))
                        throw ToolError(e.text, "label " + std::to_string(i + 1) + " is not UTF-8 text or cannot be written in " +
                                                    codec_.encoding());
                    insert(EditAnchor{read[i].timeMs, fit(bytes, read[i].label)});
                }
                changed_ = true;
                break;
            }
            case Op::Export: {
                AnchorFileKind kind = AnchorFileKind::AudacityLabels;
                AnchorFileKindOf(e.text, kind);
                std::vector<TextAnchor> text;
                for (const EditAnchor& a : edit_.anchors) text.push_back(TextAnchor{a.timeMs, codec_.text(a.label)});
                exports_.push_back({e.text, AnchorFileText(e.text, kind, text, soundName)});
                break;
            }
            case Op::Loop:
                within(e.loop.endMs, "the loop's end");
                edit_.loop = e.loop;
                changed_ = true;
                break;
            case Op::NoLoop:
                edit_.loop = LoopPoints{};
                changed_ = true;
                break;
        }
    }

    const SoundEdit& edit() const { return edit_; }
    bool changed() const { return changed_; }
    struct PendingExport {
        std::string path;
        std::string text;
    };
    const std::vector<PendingExport>& exports() const { return exports_; }

private:
    void within(std::uint32_t ms, const std::string& what) const {
        if (PastTheEnd(ms, soundMs_))
            throw ToolError(file_, what + " at " + std::to_string(ms) + " ms lies past the end of the sound (" +
                                       std::to_string(static_cast<std::uint64_t>(soundMs_)) + " ms)");
    }
    // An anchor after those at or before its time.
    void insert(const EditAnchor& a) {
        within(a.timeMs, "the anchor \"" + PrintableText(codec_.text(a.label)) + "\"");
        auto& list = edit_.anchors;
        const auto at = std::upper_bound(list.begin(), list.end(), a.timeMs,
                                         [](std::uint32_t t, const EditAnchor& x) { return t < x.timeMs; });
        list.insert(at, a);
        changed_ = true;
    }
    // The label cut to the field's bytes, said once on stderr.
    std::string fit(const std::string& bytes, const std::string& text) const {
        if (bytes.size() <= kQrbAnchorLabelBytes) return bytes;
        std::fprintf(stderr, "qrb: %s: the label \"%s\" is %zu bytes long; the file keeps its first %u\n",
                     file_.c_str(), PrintableText(text).c_str(), bytes.size(), kQrbAnchorLabelBytes);
        return bytes.substr(0, kQrbAnchorLabelBytes);
    }

    std::string file_;
    double soundMs_;
    SoundEdit edit_;
    const LabelCodec& codec_;
    bool changed_ = false;
    std::vector<PendingExport> exports_;
};

std::string LoopText(const LoopPoints& loop) {
    const auto ms = [](std::uint32_t v) { return v == 0 ? std::string("none") : std::to_string(v) + " ms"; };
    if (loop.startMs == 0 && loop.endMs == 0) return "none";
    return "start " + ms(loop.startMs) + ", end " + ms(loop.endMs);
}

void Print(const std::string& file, const SoundFormatRecord& d, const SoundEdit& edit, const LabelCodec& codec,
           bool json) {
    if (json) {
        nlohmann::ordered_json j;
        j["file"] = file;
        j["sampleRate"] = d.sampleRate;
        j["frameCount"] = d.frameCount;
        j["durationMs"] = static_cast<std::uint64_t>(SoundMs(d.frameCount, d.sampleRate));
        j["labelEncoding"] = codec.encoding();
        j["loopStartMs"] = edit.loop.startMs;
        j["loopEndMs"] = edit.loop.endMs;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const EditAnchor& a : edit.anchors)
            list.push_back({{"timeMs", a.timeMs}, {"frame", ImportedFrame(a.timeMs, d.sampleRate)},
                            {"label", codec.text(a.label)}});
        j["anchors"] = list;
        std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        return;
    }
    std::cout << file << "\n";
    std::printf("  %-8s %s\n", "loop", LoopText(edit.loop).c_str());
    std::printf("  %-8s %zu\n", "anchors", edit.anchors.size());
    for (const EditAnchor& a : edit.anchors)
        std::printf("    %8" PRIu32 " ms  frame %-9d \"%s\"\n", a.timeMs, ImportedFrame(a.timeMs, d.sampleRate),
                    PrintableText(codec.text(a.label)).c_str());
}

void WriteText(OutputFile& out, const std::string& path, const std::string& text) {
    std::FILE* f = hostkit::OpenCFile(out.temporaryPath(), hostkit::FileMode::Create);
    if (f == nullptr) throw ToolError(path, "cannot create the file");
    const int error = hostkit::WriteToCFile(f, text.data(), text.size());
    if (std::fclose(f) != 0 || error != 0) throw WriteFailure(path, error, "cannot write the file");
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RunAnchors(const CLI::App& cmd, const Options& o) {
    std::unique_ptr<LabelCodec> codec;
    try {
        codec = std::make_unique<LabelCodec>(o.encoding);
    } catch (const ToolError& e) {
        throw CLI::ValidationError("--label-encoding", e.what());
    }
    const std::vector<Edit> edits = ParseEdits(cmd, o, *codec);
    const std::uint64_t size = CheckInputFile(o.file);
    const HeaderView header = ReadHeaderOf(o.file, size);
    ImportedSound sound(o.file);
    const SoundFormatRecord d = sound.description();
    Editor editor(o.file, d, StoredEdit(header, sound), *codec);
    for (const Edit& e : edits) editor.apply(e, BaseName(o.file));

    // Everything is written beside its target first and put in place last.
    const bool write = editor.changed() || !o.output.empty();
    const std::string target = o.output.empty() ? o.file : o.output;
    std::unique_ptr<OutputFile> qrb;
    if (write) {
        qrb = std::make_unique<OutputFile>(target);
        SoundFormatRecord description = d;
        SetLoopPoints(description, editor.edit().loop);
        ExportInto(*qrb, target, o.file,
                   KelRef<IKelReader>::Adopt(new HeldSoundSource(description, sound.data(), editor.edit().anchors)),
                   ExportSettings{});
    }
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const auto& x : editor.exports()) {
        files.push_back(std::make_unique<OutputFile>(x.path));
        WriteText(*files.back(), x.path, x.text);
    }
    // The input lets go of its file before a new one takes its place:
    // Windows replaces no file that is open.
    sound.release();
    if (qrb) qrb->commit();
    for (auto& f : files) f->commit();
    Print(write ? target : o.file, d, editor.edit(), *codec, o.json);
}

}  // namespace

void AddAnchorsOptions(CLI::App& cmd) {
    Options& o = CommandValues<Options>();
    cmd.add_option("FILE", o.file, "The QRB file")->required();
    cmd.add_flag("--json", o.json, "Print the anchors and loop points as JSON");
    cmd.add_option("--add", o.adds, "Add an anchor: TIME=LABEL, TIME as 1.5, 1.5s or 2500ms")
        ->expected(1)
        ->take_all();
    cmd.add_option("--remove", o.removes, "Remove every anchor with this label")->expected(1)->take_all();
    cmd.add_flag("--clear", "Remove all anchors");
    cmd.add_option("--import", o.imports,
                   "Replace the anchors with those of a label file: Audacity labels (.txt) or a CUE sheet (.cue)")
        ->expected(1)
        ->take_all();
    cmd.add_option("--export", o.exports, "Write the anchors as a label file (.txt) or a CUE sheet (.cue)")
        ->expected(1)
        ->take_all();
    cmd.add_option("--loop", o.loops, "Set the loop points: START,END")->expected(1)->take_all();
    cmd.add_flag("--no-loop", "Remove the loop points");
    cmd.add_option("-o,--output", o.output, "Write the edited file here instead of changing FILE");
    cmd.add_option("--label-encoding", o.encoding,
                   "The code page of the labels, by iconv's names (default WINDOWS-1252)");
}

void RunAnchorsCommand(const CLI::App& cmd) { RunAnchors(cmd, CommandValues<Options>()); }

}  // namespace qrbtool
