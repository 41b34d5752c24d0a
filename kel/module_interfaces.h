// The interfaces the module implements, in table order after IKelUnknown.
#pragma once

#include <cstdint>

#include "kel/host_services.h"
#include "kel/receptors.h"
#include "kel/registrar.h"
#include "kel/sound_format.h"
#include "kel/sound_services.h"

// Declares the pure virtual tables through which a sound is registered, read, written and
// decompressed; no behaviour lives here. The three IKelUnknown operations hold slots 0 to 2, so
// the first operation of an interface derived directly from it is slot 3. Declaration order is the
// binary contract: inserting, removing or reordering an operation makes callers built against the
// old order reach the wrong one. At run time an interface is asked for by its kIid, which
// KelRef::queryFrom passes to QueryInterface. A writer takes its source as an IKelReader, while a
// reader is handed receptors from receptors.h.
class IKelRegister : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x0001, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
    virtual KelResult KEL_CALL Register(HostRegistrar* registrar, void* context) = 0;
};

// The agent's main interface; it has no operations of its own.
class IKelAgent : public IKelUnknown {
public:
    // With no operations added, this ID is what tells the interface apart from a plain IKelUnknown
    // at run time.
    static constexpr KelGuid kIid{0x4B454C10, 0x0002, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
};

class IKelReader : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x0003, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
    virtual KelResult KEL_CALL GetReceptorTypeCount(std::uint32_t* count) = 0;                       // 3
    // The index is signed but the count is unsigned, so a range check must cover negative values
    // too: converted to unsigned, -1 becomes 4294967295.
    virtual KelResult KEL_CALL GetReceptorType(std::int32_t index, KelGuid* iid) = 0;                  // 4
    virtual KelResult KEL_CALL SetFile(IKelUnknown* file) = 0;                                        // 5
    virtual KelResult KEL_CALL SetOptions(HostDict* options) = 0;                                     // 6
    virtual KelResult KEL_CALL GetOptions(HostDict** options) = 0;                                    // 7
    virtual KelResult KEL_CALL GetDefaultOptions(HostDict** options) = 0;                             // 8
    virtual KelResult KEL_CALL ReaderOp9(std::int32_t value, std::uint32_t* out) = 0;                 // 9
    virtual KelResult KEL_CALL ReaderOp10(std::int32_t value1, std::int32_t value2) = 0;              // 10
    virtual KelResult KEL_CALL ReaderOp11(std::uint32_t* out) = 0;                                    // 11
    virtual KelResult KEL_CALL ReaderOp12(std::int32_t value, char* text, std::uint32_t* out) = 0;    // 12
    virtual KelResult KEL_CALL ReaderOp13(std::int32_t value) = 0;                                    // 13
    // The receptor arrives as a plain IKelUnknown, so its static type does not say which receptor
    // interface is meant; the ID passed beside it carries that.
    virtual KelResult KEL_CALL Import(IKelUnknown* receptor, const KelGuid* iid) = 0;                 // 14
    virtual KelResult KEL_CALL OpenFileStream(IKelUnknown* file, HostStream** stream) = 0;            // 15
};

class IKelStreamReader : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x0004, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
    virtual KelResult KEL_CALL ConnectReceptor(IKelUnknown* receptor, const KelGuid* iid) = 0;        // 3
    virtual KelResult KEL_CALL GetReceptorCount(std::uint32_t* count) = 0;                            // 4
    virtual KelResult KEL_CALL GetReceptor(std::int32_t index, IKelUnknown** receptor) = 0;           // 5
    virtual KelResult KEL_CALL ReadStream(HostStream* stream) = 0;                                    // 6
    // The caller supplies the storage for description, which must be a full 352-byte
    // SoundFormatRecord.
    virtual KelResult KEL_CALL ReadHeader(HostStream* stream, IKelReceptorAnchor* anchors,
                                          SoundFormatRecord* description) = 0;                        // 7
    virtual KelResult KEL_CALL StreamReaderOp8(void* arg1, void* arg2) = 0;                           // 8
    virtual KelResult KEL_CALL StreamReaderOp9(void* arg1, void* arg2) = 0;                           // 9
    virtual KelResult KEL_CALL StreamReaderOp10(void* arg1, void* arg2, void* arg3) = 0;              // 10
    virtual KelResult KEL_CALL StreamReaderOp11(void* arg1, void* arg2) = 0;                          // 11
    // Typed as the buffer receptor because GetBuffer and CommitBuffer exist only there; the stream
    // receptor takes a whole HostStream through SetStream instead.
    virtual KelResult KEL_CALL CopyToReceptor(HostStream* source, IKelReceptorSoundBuffer* receptor,
                                              std::uint32_t count) = 0;                               // 12
    virtual KelResult KEL_CALL InsertDecoder() = 0;                                                   // 13
};

// Slots 3, 4 and 6 to 8 have the same signatures as in IKelReader, but slot 5 takes a reader here
// and a file there, so the two tables are not interchangeable.
class IKelWriter : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x0005, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}};
    virtual KelResult KEL_CALL GetReceptorTypeCount(std::uint32_t* count) = 0;                        // 3
    virtual KelResult KEL_CALL GetReceptorType(std::int32_t index, KelGuid* iid) = 0;                  // 4
    virtual KelResult KEL_CALL SetSource(IKelReader* source) = 0;                                     // 5
    virtual KelResult KEL_CALL SetOptions(HostDict* options) = 0;                                     // 6
    virtual KelResult KEL_CALL GetOptions(HostDict** options) = 0;                                    // 7
    virtual KelResult KEL_CALL GetDefaultOptions(HostDict** options) = 0;                             // 8
    virtual KelResult KEL_CALL WriterOp9(std::int32_t value, std::uint32_t* out) = 0;                 // 9
    virtual KelResult KEL_CALL WriterOp10(std::uint32_t* out) = 0;                                    // 10
    virtual KelResult KEL_CALL ExportToFile(IKelUnknown* file) = 0;                                   // 11
    virtual KelResult KEL_CALL ExportToStream(HostStream* stream) = 0;                                // 12
    // source and file have the same type, so swapping them still compiles. HostFormat is an alias
    // of IKelUnknown, so the compiler also accepts any other interface pointer as format.
    virtual KelResult KEL_CALL WriteQrb(HostStream* source, HostFormat* format, HostDict* anchors,
                                        HostStream* file) = 0;                                        // 13
};

class IKelCompressionInfo : public IKelUnknown {
public:
    // The numbering of these IDs runs across headers: 6, 7 and 0x0B belong to receptor interfaces
    // in receptors.h, so a new interface must avoid those values as well.
    static constexpr KelGuid kIid{0x4B454C10, 0x0008, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08}};
    // This operation and the next have identical signatures and differ only in slot; exchanging
    // their declarations would compile and silently swap the two descriptions.
    virtual KelResult KEL_CALL DescribeCompressed(HostFormat* format) = 0;
    virtual KelResult KEL_CALL DescribeDecompressed(HostFormat* format) = 0;
    virtual KelResult KEL_CALL CompressionInfoOp5(void* arg1, void* arg2, void* arg3, void* arg4) = 0;
};

// Has no kIid, so KelRef::queryFrom does not compile for this type; a holder has to ask for
// IKelSoundDecompress, which adds the ID but no slots.
class IKelSoundFilter : public IKelUnknown {
public:
    // Here the format is a dictionary, not the format object that IKelCompressionInfo fills in.
    virtual KelResult KEL_CALL CheckFormat(HostDict* format) = 0;
    virtual KelResult KEL_CALL BeginDecompress(void* arg1, HostStream* stream, void* arg3, void* context) = 0;
    virtual KelResult KEL_CALL SeekDecompress(std::uint32_t offset, HostStream* stream, void* context,
                                              std::uint32_t* offsetInFrame) = 0;
    virtual KelResult KEL_CALL Decompress(void* arg1, void* arg2) = 0;
    virtual KelResult KEL_CALL EndDecompress(HostStream* stream, void* context) = 0;
    virtual KelResult KEL_CALL FilterOp8() = 0;
};

class IKelSoundDecompress : public IKelSoundFilter {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x0009, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09}};
};

class IKelPlSupportFileEnumerator : public IKelUnknown {
public:
    static constexpr KelGuid kIid{0x4B454C10, 0x000A, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A}};
    virtual KelResult KEL_CALL GetFileCount(std::uint32_t* count) = 0;
    // The entry is untyped and no size is passed, so caller and implementation must agree
    // beforehand on how many bytes are written.
    virtual KelResult KEL_CALL GetFileEntry(std::int32_t index, void* entry) = 0;
};
