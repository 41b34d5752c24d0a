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
#include "qrb/anchor_choice.h"
#include "qrb/anchor_files.h"
#include "qrb/anchor_listing.h"
#include "qrb/commands/command.h"
#include "qrb/commands/start_time.h"
#include "qrb/edit_lock.h"
#include "qrb/file_rules.h"
#include "qrb/input_file.h"
#include "qrb/input_spool.h"
#include "qrb/label_intake.h"
#include "qrb/label_text.h"
#include "qrb/module_export.h"
#include "qrb/output_checks.h"
#include "qrb/output_file.h"
#include "qrb/output_target.h"
#include "qrb/sound_edit.h"
#include "qrb/time_text.h"
#include "qrb/tool_error.h"

namespace qrbtool {

namespace {

enum class Op { Add, Remove, Rename, Move, Clear, Import, Export, Loop, NoLoop };

// One parsed edit; op decides which fields count. An addition uses timeMs and bytes, a removal
// choice, a renaming choice and bytes, a move choice and timeMs, an import or export the path in
// text, and a loop edit loop.
struct Edit {
    Op op = Op::Clear;
    std::uint32_t timeMs = 0;
    std::string text;   // the label (UTF-8) or the file's path
    std::string bytes;  // an added or new label in the code page
    AnchorChoice choice;  // the anchors a removal, renaming or move names
    LoopPoints loop;
};

struct Options {
    std::string file;
    std::string output;
    bool json = false;
    bool byteOrderMark = false;
    std::string encoding = kDefaultLabelEncoding;
    // Tells a named encoding from the default one, since only a named one is also used to read
    // imported label files.
    bool encodingNamed = false;
    // Each option collects its values in a list of its own, which loses the order between
    // different options; ParseEdits restores it.
    std::vector<std::string> adds, removes, renames, moves, imports, exports, loops;
    bool outputGiven = false;
    // Kept as text so that the default and a given value go through the same ParseTime call.
    std::string wait = std::to_string(static_cast<int>(kDefaultEditWaitSeconds));
};

// Never returns, which callers rely on: they use the position of a separator straight after the
// check that it was found.
[[noreturn]] void Malformed(const std::string& option, const std::string& what) {
    throw CLI::ValidationError(option, what);
}

// A label given on the command line: no control characters, every
// character one the code page holds; cut to the field with a line.
std::string CommandLineLabel(const std::string& option, const std::string& text, LabelIntake& intake) {
    const std::size_t control = ControlCharacterAt(text);
    if (control != std::string::npos) {
        // The text is four characters and a terminator, such as \x09 for a tab. The cast to
        // unsigned char keeps a negative char from printing as more digits.
        char code[8];
        std::snprintf(code, sizeof(code), "\\x%02X", static_cast<unsigned char>(text[control]));
        Malformed(option, "the label \"" + PrintableText(text) + "\" holds a control character (" + code +
                              "), which labels cannot hold");
    }
    std::string bytes;
    if (!intake.takeExactly(text, bytes))
        Malformed(option, "the label \"" + text + "\" cannot be written in " + intake.codec().encoding());
    return bytes;
}

AnchorChoice Choice(const std::string& option, const std::string& text, const LabelCodec& codec) {
    AnchorChoice choice;
    std::string why;
    if (!ParseAnchorChoice(text, codec, choice, why)) Malformed(option, why);
    return choice;
}

// The edits in the order the command line gives them; malformed ones are
// usage errors.
std::vector<Edit> ParseEdits(const CLI::App& cmd, const Options& o, LabelIntake& intake) {
    const LabelCodec& codec = intake.codec();
    std::vector<Edit> edits;
    // One running index for each option that takes values. With --add 1=A --clear --add 2=B the
    // parse order is add, clear, add, so the first --add reads adds[0] and the second adds[1],
    // with the clearing between them. This holds because every occurrence of an option brings
    // exactly one value.
    std::size_t add = 0, remove = 0, rename = 0, move = 0, import = 0, exportIndex = 0, loop = 0;
    for (const CLI::Option* opt : cmd.parse_order()) {
        const std::string name = opt->get_name();
        Edit e;
        if (name == "--add") {
            const std::string& arg = o.adds[add++];
            // Split at the first "=", as a time holds none and a label may: "1.5=a=b" is the time
            // "1.5" and the label "a=b".
            const auto eq = arg.find('=');
            if (eq == std::string::npos) Malformed("--add", "\"" + arg + "\" is not TIME=LABEL");
            e.op = Op::Add;
            if (!ParseMs(arg.substr(0, eq), e.timeMs))
                Malformed("--add", NotATime(arg.substr(0, eq)));
            e.text = arg.substr(eq + 1);
            e.bytes = CommandLineLabel("--add", e.text, intake);
        } else if (name == "--remove") {
            e.op = Op::Remove;
            e.choice = Choice("--remove", o.removes[remove++], codec);
        } else if (name == "--rename") {
            const std::string& arg = o.renames[rename++];
            // The first "=" ends OLD, so "a=b=c" gives the anchors "a" the label "b=c". An anchor
            // whose present label holds "=" has to be named by its time or number.
            const auto eq = arg.find('=');
            if (eq == std::string::npos) Malformed("--rename", "\"" + arg + "\" is not OLD=NEW");
            e.op = Op::Rename;
            e.choice = Choice("--rename", arg.substr(0, eq), codec);
            e.text = arg.substr(eq + 1);
            e.bytes = CommandLineLabel("--rename", e.text, intake);
        } else if (name == "--move") {
            const std::string& arg = o.moves[move++];
            // Split at the last "=", the other way round from --add, because here the label comes
            // first: "a=b=2500ms" moves the anchor "a=b" to "2500ms".
            const auto eq = arg.rfind('=');
            if (eq == std::string::npos) Malformed("--move", "\"" + arg + "\" is not LABEL=TIME");
            e.op = Op::Move;
            e.choice = Choice("--move", arg.substr(0, eq), codec);
            if (!ParseMs(arg.substr(eq + 1), e.timeMs))
                Malformed("--move", "\"" + arg.substr(eq + 1) + "\" is not a time (1.5, 1.5s or 2500ms)");
        } else if (name == "--clear") {
            e.op = Op::Clear;
        } else if (name == "--import" || name == "--export") {
            const bool in = name == "--import";
            e.op = in ? Op::Import : Op::Export;
            e.text = in ? o.imports[import++] : o.exports[exportIndex++];
            // The kind is asked for only to refuse a wrong file name before any file is touched;
            // apply finds it again for an export.
            AnchorFileKind kind;
            if (!AnchorFileKindOf(e.text, kind))
                Malformed(name, "\"" + e.text + "\" is neither a .txt label file nor a .cue sheet");
        } else if (name == "--loop") {
            const std::string& arg = o.loops[loop++];
            const auto comma = arg.find(',');
            e.op = Op::Loop;
            if (comma == std::string::npos || !ParseMs(arg.substr(0, comma), e.loop.startMs) ||
                !ParseMs(arg.substr(comma + 1), e.loop.endMs))
                Malformed("--loop", "\"" + arg + "\" is not START,END (times are " + kTimeForms + ")");
            // Since the end must be greater than the start, it is at least 1, which leaves an end
            // of 0 free to mean that there is no loop.
            if (e.loop.endMs <= e.loop.startMs) Malformed("--loop", "the loop's end must come after its start");
        } else if (name == "--no-loop") {
            e.op = Op::NoLoop;
        } else {
            // FILE, --json, -o and the like are in the parse order too but are no edits.
            continue;
        }
        edits.push_back(e);
    }
    return edits;
}

// Carries out the edits in memory on the anchors and loop read from the file. The anchor list
// stays sorted by time throughout, as the searches in refuseHeld and insert depend on it. Exports
// are only collected here as finished text, and no output is written. The intake and the code
// pages are held by reference or pointer and must outlive the editor.
class Editor {
public:
    // fileCodePage: the code page of label files without a byte order mark,
    // when the command names one.
    Editor(const std::string& file, const SoundFormatRecord& d, SoundEdit edit, LabelIntake& intake,
           const LabelCodec* fileCodePage)
        : file_(file), soundMs_(SoundMs(d.frameCount, d.sampleRate)), edit_(std::move(edit)), intake_(intake),
          codec_(intake.codec()), fileCodePage_(fileCodePage) {
        // Anchors are kept in time order, those of one time as they stand
        // (as a file the tool wrote has them already).
        if (!std::is_sorted(edit_.anchors.begin(), edit_.anchors.end(),
                            [](const EditAnchor& a, const EditAnchor& b) { return a.timeMs < b.timeMs; }))
            std::stable_sort(edit_.anchors.begin(), edit_.anchors.end(),
                         [](const EditAnchor& a, const EditAnchor& b) { return a.timeMs < b.timeMs; });
    }

    // Each edit works on what the ones before it left, so a choice is matched against the list as
    // it stands by then, not as the file had it. A failing edit throws and may leave the list half
    // changed, which does no harm to the file because RunAnchors writes only after the last edit.
    void apply(const Edit& e, const std::string& soundName, bool byteOrderMark) {
        switch (e.op) {
            case Op::Add: insert(EditAnchor{e.timeMs, e.bytes}); break;
            case Op::Remove: {
                const std::vector<std::size_t> chosen = choose(e.choice);
                auto& a = edit_.anchors;
                // Erased from the back, so that the positions still to come stay right: of 1 and
                // 3, erasing 3 first leaves 1 where it was. This needs the chosen positions in
                // ascending order.
                for (auto i = chosen.rbegin(); i != chosen.rend(); ++i) a.erase(a.begin() + static_cast<std::ptrdiff_t>(*i));
                changed_ = true;
                break;
            }
            case Op::Rename: {
                // Each keeps its place; a renaming that makes two anchors one is refused.
                for (const std::size_t i : choose(e.choice)) {
                    // The time is kept, so the list stays sorted. Two chosen anchors of one time
                    // cannot both take the new label: with "A" and "B" at 1000 ms both renamed to
                    // "C", the first becomes "C" and the second is refused.
                    const EditAnchor renamed{edit_.anchors[i].timeMs, e.bytes};
                    edit_.anchors[i].label.clear();
                    refuseHeld(renamed);
                    edit_.anchors[i] = renamed;
                }
                changed_ = true;
                break;
            }
            case Op::Move: {
                const std::vector<std::size_t> chosen = choose(e.choice);
                if (chosen.size() > 1)
                    throw ToolError(file_, std::to_string(chosen.size()) + " anchors are " + ChoiceText(e.choice) +
                                               "; --move takes one (name it by @TIME or #N)");
                // The label is copied before the anchor is erased, and the anchor is erased before
                // insert looks for duplicates; otherwise a move to the time it already has would
                // be refused on its own account. The position chosen[0] exists because choose
                // throws when nothing matches.
                EditAnchor moved{e.timeMs, edit_.anchors[chosen[0]].label};
                edit_.anchors.erase(edit_.anchors.begin() + static_cast<std::ptrdiff_t>(chosen[0]));
                insert(moved);
                break;
            }
            case Op::Clear:
                edit_.anchors.clear();
                changed_ = true;
                break;
            case Op::Import: {
                // The file is read before the list is cleared. Its anchors then go in through
                // insert, which sorts them and refuses one past the end of the sound or one given
                // twice.
                const LabelFileContent read = ReadAnchorFile(e.text, LabelFileReading{fileCodePage_, soundName});
                edit_.anchors.clear();
                for (const TextAnchor& a : read.anchors) insert(EditAnchor{a.timeMs, intake_.take(a.label)});
                // A label file without a loop leaves the present loop as it is.
                if (read.loop) {
                    within(read.loop->endMs, "the loop's end");
                    edit_.loop = LoopPoints{read.loop->startMs, read.loop->endMs};
                }
                changed_ = true;
                break;
            }
            case Op::Export: {
                // The result is not checked again, since ParseEdits has already refused a path
                // whose kind is unknown.
                AnchorFileKind kind = AnchorFileKind::AudacityLabels;
                AnchorFileKindOf(e.text, kind);
                LabelFileContent text;
                for (const EditAnchor& a : edit_.anchors) text.anchors.push_back(TextAnchor{a.timeMs, codec_.text(a.label)});
                if (edit_.loop.endMs != 0) text.loop = TextLoop{edit_.loop.startMs, edit_.loop.endMs};
                // The text is made now, so an export holds the edits given before it on the
                // command line and none of those after it.
                exports_.push_back({e.text, AnchorFileText(e.text, kind, text, soundName, byteOrderMark)});
                break;
            }
            case Op::Loop:
                // Checking the end is enough, as ParseEdits has made sure that the start lies
                // before it.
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
    // The edit's anchors, moved out: the editor has none after.
    std::vector<EditAnchor> takeAnchors() { return std::move(edit_.anchors); }
    // True once any edit other than an export has been applied, even one that left things as they
    // were, such as clearing an empty list.
    bool changed() const { return changed_; }
    struct PendingExport {
        std::string path;
        std::string text;
    };
    const std::vector<PendingExport>& exports() const { return exports_; }

private:
    // The length is kept with its fraction for the comparison but shown in whole milliseconds, so
    // 1500.7 appears as 1500.
    void within(std::uint32_t ms, const std::string& what) const {
        if (PastTheEnd(ms, soundMs_))
            throw ToolError(file_, what + " at " + std::to_string(ms) + " ms lies past the end of the sound (" +
                                       std::to_string(static_cast<std::uint64_t>(soundMs_)) + " ms)");
    }
    // The anchors a choice names; none is a failure.
    std::vector<std::size_t> choose(const AnchorChoice& choice) const {
        const std::vector<std::size_t> chosen = ChosenAnchors(edit_.anchors, choice);
        if (chosen.empty()) throw ToolError(file_, "no anchor is " + ChoiceText(choice));
        return chosen;
    }
    // An anchor of the same time and label as one the file holds is refused.
    // The list is in time order: only the anchors of that time are looked at.
    void refuseHeld(const EditAnchor& a) const {
        // The search begins at the first anchor of this time and stops at one with another time or
        // with the same label. Among 1000 "A", 1000 "B" and 2000 "A", looking for 1000 "C" stops
        // at 2000, which is no duplicate, while looking for 1000 "B" stops at the second anchor
        // and is refused. The time check after the search tells the two apart.
        const auto& list = edit_.anchors;
        const auto first = std::lower_bound(list.begin(), list.end(), a.timeMs,
                                            [](const EditAnchor& x, std::uint32_t t) { return x.timeMs < t; });
        const auto same = std::find_if(first, list.end(), [&a](const EditAnchor& x) {
            return x.timeMs != a.timeMs || x.label == a.label;
        });
        if (same != list.end() && same->timeMs == a.timeMs)
            throw ToolError(file_, "the file holds the anchor \"" + PrintableText(codec_.text(a.label)) + "\" at " +
                                       std::to_string(a.timeMs) + " ms already");
    }
    // An anchor after those at or before its time; one the file holds
    // already (the same time and label) is refused.
    void insert(const EditAnchor& a) {
        // Both checks come before the list is touched, so a refused anchor leaves it unchanged.
        within(a.timeMs, "the anchor \"" + PrintableText(codec_.text(a.label)) + "\"");
        refuseHeld(a);
        auto& list = edit_.anchors;
        // The first anchor with a later time marks the place: a new one at 1000 goes after those
        // already at 1000, which keeps anchors of one time in the order they were added.
        const auto at = std::upper_bound(list.begin(), list.end(), a.timeMs,
                                         [](std::uint32_t t, const EditAnchor& x) { return t < x.timeMs; });
        list.insert(at, a);
        changed_ = true;
    }
    std::string file_;
    double soundMs_;
    SoundEdit edit_;
    LabelIntake& intake_;
    const LabelCodec& codec_;
    // Null unless the command names an encoding.
    const LabelCodec* fileCodePage_;
    bool changed_ = false;
    std::vector<PendingExport> exports_;
};

// A loop from the very start stores its start as none; it starts at 0 ms.
std::string LoopText(const LoopPoints& loop) {
    // A file may hold a start without an end, which is shown as it is stored: a start of 500 gives
    // "start 500 ms, end none".
    if (loop.endMs == 0) return loop.startMs == 0 ? "none" : "start " + std::to_string(loop.startMs) + " ms, end none";
    return "start " + std::to_string(loop.startMs) + " ms, end " + std::to_string(loop.endMs) + " ms";
}

void Print(const std::string& file, const SoundFormatRecord& d, const std::vector<EditAnchor>& list,
           const LoopPoints& loop, const LabelCodec& codec, bool json) {
    // Makes each listed anchor only when it is asked for, so the labels are not all held in UTF-8
    // at once. The function refers to list, d and codec, which must stay alive while it is in use.
    const AnchorList anchors{list.size(), [&](std::size_t i) {
                                 const EditAnchor& a = list[i];
                                 return ListedAnchor{a.timeMs, ImportedFrame(a.timeMs, d.sampleRate), codec.text(a.label)};
                             }};
    if (json) {
        nlohmann::ordered_json j;
        j["file"] = file;
        j["sampleRate"] = d.sampleRate;
        j["frameCount"] = d.frameCount;
        j["durationMs"] = static_cast<std::uint64_t>(SoundMs(d.frameCount, d.sampleRate));
        j["labelEncoding"] = codec.encoding();
        j["loopStartMs"] = loop.startMs;
        j["loopEndMs"] = loop.endMs;
        // The object is left open after its anchors, and the line below writes the closing brace.
        WriteObjectWithAnchors(std::cout, j, anchors, nlohmann::ordered_json::object());
        std::cout << "\n}\n";
        return;
    }
    std::cout << file << "\n";
    // These lines mix printf with std::cout, so their order depends on the two staying
    // synchronised, as they are by default.
    std::printf("  %-8s %s\n", "loop", LoopText(loop).c_str());
    std::printf("  %-8s %zu\n", "anchors", list.size());
    PrintAnchorLines(anchors);
}

void WriteText(OutputFile& out, const std::string& path, const std::string& text) {
    std::FILE* f = out.openForWriting();
    const int error = hostkit::WriteToCFile(f, text.data(), text.size());
    // fclose comes first in the condition so that the file is closed even after a failed write. It
    // also flushes what is still buffered, so its own failure counts as a write failure and is
    // reported through errno.
    if (std::fclose(f) != 0 || error != 0) throw WriteFailure(path, error != 0 ? error : errno, "cannot write the file");
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Settles everything the command line alone can decide before the sound file is read, so a mistake
// in the last edit costs nothing. Then it reads the file, applies the edits in memory, writes each
// output aside, commits them together and prints the result.
void RunAnchors(const CLI::App& cmd, const Options& o) {
    const std::unique_ptr<LabelCodec> codec = LabelCodecFor("--label-encoding", o.encoding);
    double waitSeconds = 0;
    if (!ParseTime(o.wait, waitSeconds)) Malformed("--wait", NotATime(o.wait));
    LabelIntake intake(*codec, o.file);
    const std::vector<Edit> edits = ParseEdits(cmd, o, intake);
    // -o naming FILE itself (by any name) is the in-place edit.
    const bool inPlace = !o.outputGiven || (o.file != kStandardStream && SameFile(o.file, o.output));
    // The target of an in-place edit is left out of the outputs, as it is the input as well.
    std::vector<std::string> inputs{o.file}, outputs;
    if (!inPlace) outputs.push_back(o.output);
    bool changes = false;
    for (const Edit& e : edits) {
        if (e.op == Op::Import) inputs.push_back(e.text);
        if (e.op == Op::Export) outputs.push_back(e.text);
        // Known before any edit is applied, because the check for standard input and the lock both
        // have to come before the file is read.
        changes = changes || e.op != Op::Export;
    }
    CheckOutputs(inputs, outputs);
    if (inPlace && changes && o.file == kStandardStream)
        throw UsageError("", "standard input cannot be edited in place; name the edited file with -o");
    // An in-place edit holds the file from its read to its replace.
    std::unique_ptr<EditLock> lock;
    // A plain listing, or an export alone, without -o takes no lock and so never waits. The lock
    // is declared ahead of the output files and is therefore released after they are gone.
    if (inPlace && (changes || o.outputGiven)) lock = std::make_unique<EditLock>(o.file, waitSeconds);
    const std::string file = InputPath(o.file);
    const std::uint64_t size = CheckInputFile(file);
    // The raw header gives the stored times; it goes before the file is
    // written, so that a table of many anchors is not held twice meanwhile.
    auto header = std::make_unique<HeaderView>(ReadHeaderOf(file, size));
    ImportedSound sound(file);
    // A copy, so that the listing can still use it after sound.release().
    const SoundFormatRecord d = sound.description();
    Editor editor(file, d, StoredEdit(*header, sound), intake, o.encodingNamed ? codec.get() : nullptr);
    header.reset();
    for (const Edit& e : edits) editor.apply(e, BaseName(ShownName(file)), o.byteOrderMark);
    // Called after the edits because imported labels pass through the intake as well as those from
    // the command line.
    intake.report();

    // Everything is written beside its target first and put in place last.
    const bool write = editor.changed() || !inPlace;
    const std::string target = inPlace ? o.file : o.output;
    std::unique_ptr<OutputFile> qrb;
    // Copied once, for both the written file and the listing.
    const LoopPoints loop = editor.edit().loop;
    // The anchors go to the source and come back for the listing, moved, not copied.
    std::vector<EditAnchor> written;
    if (write) {
        qrb = std::make_unique<OutputFile>(target);
        SoundFormatRecord description = d;
        SetLoopPoints(description, loop);
        // takeAnchors empties the editor's list, so from here until the export is done only the
        // source has the anchors. The listing must then use written, not editor.edit().anchors.
        auto source = KelRef<HeldSoundSource>::Adopt(new HeldSoundSource(description, sound.data(), editor.takeAnchors()));
        ExportInto(*qrb, target, file, KelRef<IKelReader>::Share(source.get()), ExportSettings{});
        written = source->takeAnchors();
    }
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const auto& x : editor.exports()) {
        files.push_back(std::make_unique<OutputFile>(x.path));
        WriteText(*files.back(), x.path, x.text);
    }
    // The input lets go of its file before a new one takes its place:
    // Windows replaces no file that is open.
    sound.release();
    // Plain pointers: qrb and files own the outputs and must live until CommitOutputs returns. The
    // sound file comes first, then the exports in the order given.
    std::vector<OutputFile*> all;
    if (qrb) all.push_back(qrb.get());
    for (auto& f : files) all.push_back(f.get());
    CommitOutputs(all);
    // Standard output carries nothing but the file when it carries the file.
    if (!write || !IsStandardOutput(target))
        Print(write ? target : ShownName(file), d, write ? written : editor.edit().anchors, loop, *codec,
              o.json);
}

}  // namespace

void AddAnchorsOptions(CLI::App& cmd) {
    // The options write straight into this one static set of values, which RunAnchorsCommand reads
    // after parsing. Options is local to this file, so no other command shares the set.
    Options& o = CommandValues<Options>();
    cmd.add_option("FILE", o.file, "The QRB file")->required();
    cmd.add_flag("--json", o.json, "Print the anchors and loop points as JSON");
    // One value for each occurrence, with all occurrences kept: the indexes in ParseEdits count on
    // this for every option that makes an edit.
    cmd.add_option("--add", o.adds, std::string("Add an anchor: TIME=LABEL, TIME as ") + kTimeForms)
        ->expected(1)
        ->take_all();
    cmd.add_option("--remove", o.removes,
                   "Remove every anchor with this label, the anchors at @TIME, or anchor #N as listed")
        ->expected(1)
        ->take_all();
    cmd.add_option("--rename", o.renames, "Give the anchors OLD names (a label, @TIME or #N) the label NEW: OLD=NEW")
        ->expected(1)
        ->take_all();
    cmd.add_option("--move", o.moves, "Move the one anchor LABEL names (a label, @TIME or #N) to TIME: LABEL=TIME")
        ->expected(1)
        ->take_all();
    // Bound to no variable, like --no-loop below: ParseEdits sees it through the parse order,
    // which is also where its place among the edits comes from.
    cmd.add_flag("--clear", "Remove all anchors");
    cmd.add_option("--import", o.imports,
                   "Replace the anchors with those of a label file: Audacity labels (.txt) or a CUE sheet (.cue)")
        ->expected(1)
        ->take_all();
    cmd.add_option("--export", o.exports,
                   "Write the anchors and the loop as a label file (.txt) or a CUE sheet (.cue), UTF-8")
        ->expected(1)
        ->take_all();
    cmd.add_flag("--byte-order-mark", o.byteOrderMark, "Begin exported label files with UTF-8's byte order mark");
    cmd.add_option("--loop", o.loops, "Set the loop points: START,END")->expected(1)->take_all();
    cmd.add_flag("--no-loop", "Remove the loop points");
    cmd.add_option("-o,--output", o.output, "Write the edited file here instead of changing FILE");
    cmd.add_option("--wait", o.wait,
                   "How long an in-place edit waits for another edit of the file to end, a time (default 60)");
    cmd.add_option("--label-encoding", o.encoding,
                   "The code page of the labels, by iconv's names (default WINDOWS-1252), and of imported label "
                   "files without a byte order mark");
}

void RunAnchorsCommand(const CLI::App& cmd) {
    Options& o = CommandValues<Options>();
    // Whether -o was given is counted rather than judged from the text of its value.
    o.outputGiven = cmd.get_option_no_throw("--output")->count() > 0;
    o.encodingNamed = cmd.count("--label-encoding") > 0;
    RunAnchors(cmd, o);
}

}  // namespace qrbtool
