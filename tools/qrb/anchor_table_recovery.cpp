/*
 * Reads an anchor table straight from its fixed place in a file and gives back the whole table or
 * nothing. The count is judged first, then each entry's time and label, and the first check that
 * fails ends the attempt. A file that cannot be opened ends the same way, through a read that
 * comes up short.
 */
#include "anchor_table_recovery.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "module/format/big_endian.h"
#include "module/format/qrb_header.h"
#include "module/format/qrb_layout.h"
#include "qrb/file_rules.h"

namespace qrbtool {

namespace {

constexpr unsigned char kFirstText = 0x20;
constexpr unsigned char kDelete = 0x7F;

// Text in a code page up to its end, and nothing but NULs after it.
bool IsLabel(const char* label) {
    // An empty label passes, as does one that fills its field without a NUL. Bytes from 0x80 up
    // pass as characters of a code page.
    std::size_t i = 0;
    while (i < kQrbAnchorLabelBytes && label[i] != '\0') {
        const auto c = static_cast<unsigned char>(label[i]);
        if (c < kFirstText || c == kDelete) return false;
        ++i;
    }
    for (; i < kQrbAnchorLabelBytes; ++i)
        if (label[i] != '\0') return false;
    return true;
}

}  // namespace

std::optional<std::vector<AnchorView>> RecoverAnchorTable(const std::string& path, std::uint64_t firstFrame,
                                                          double soundMs) {
    // Keeps the unsigned subtraction below from wrapping.
    if (firstFrame < kQrbAnchorTableOffset) return std::nullopt;
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::uint8_t countBytes[kQrbWord32Bytes];
    in.seekg(static_cast<std::streamoff>(kQrbAnchorCountOffset));
    in.read(reinterpret_cast<char*>(countBytes), sizeof(countBytes));
    if (in.gcount() != static_cast<std::streamsize>(sizeof(countBytes))) return std::nullopt;
    const std::uint32_t count = LoadBe32(countBytes);
    // Bounds the count before memory is set aside for it; dividing the space avoids a product that
    // could overflow.
    if (count == 0 || count > (firstFrame - kQrbAnchorTableOffset) / kQrbAnchorEntryBytes) return std::nullopt;
    std::vector<std::uint8_t> table(std::size_t{count} * kQrbAnchorEntryBytes);
    // Reads on from behind the count, so the table must follow it directly.
    in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()));
    if (in.gcount() != static_cast<std::streamsize>(table.size())) return std::nullopt;
    std::vector<AnchorView> anchors;
    anchors.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const QrbAnchorEntry e = DecodeQrbAnchorEntry(table.data() + std::size_t{i} * kQrbAnchorEntryBytes);
        // Equal times are allowed; only a step back is refused.
        if (PastTheEnd(e.timeMs, soundMs) || (!anchors.empty() && e.timeMs < anchors.back().timeMs)) return std::nullopt;
        if (!IsLabel(e.label)) return std::nullopt;
        anchors.push_back(AnchorView{e.timeMs, std::string(e.label, strnlen(e.label, kQrbAnchorLabelBytes))});
    }
    return anchors;
}

}  // namespace qrbtool
