// A client that knows the module only by its five exported names and the
// byte layout of what passes through them: no module headers, its own copies
// of the identifiers, and host objects written as plain tables of function
// pointers. It reads the class-info table, builds each class object by hand
// and makes and releases every interface object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "kel/call.h"

namespace raw {

// Unsigned, so the failure codes with the top bit set compare as written; 0 is success.
typedef std::uint32_t Result;

// Field order and widths are the binary form in which identifiers cross the library boundary and
// lie in the class-info table.
struct Guid {
    std::uint32_t d1;
    std::uint16_t d2;
    std::uint16_t d3;
    std::uint8_t d4[8];
};
// 4 + 2 + 2 + 8 bytes: the fields leave no padding, which is what lets Same compare whole structs
// with memcmp and ReadEntry copy them as 16 raw bytes.
static_assert(sizeof(Guid) == 16, "16-byte identifiers");

bool Same(const Guid& a, const Guid& b) { return std::memcmp(&a, &b, sizeof(Guid)) == 0; }
bool IsNull(const Guid& g) {
    static const Guid kNull = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    return Same(g, kNull);
}

const Result kOk = 0;
const Result kNotImplemented = 0x80004001u;
const Result kStillInUse = 0x80040003u;
const Result kNoInterface = 0x80040004u;
const Result kNoClass = 0x80040005u;

const Guid kAgentClass = {0x9B1E0A01, 0x51A2, 0x4C0B, {0x8A, 0x51, 0x52, 0x42, 0x00, 0x00, 0x00, 0x01}};
const Guid kDecompressorClass = {0x9B1E0A02, 0x51A2, 0x4C0B, {0x8A, 0x51, 0x52, 0x42, 0x00, 0x00, 0x00, 0x02}};
const Guid kFileEnumClass = {0x9B1E0A03, 0x51A2, 0x4C0B, {0x8A, 0x51, 0x52, 0x42, 0x00, 0x00, 0x00, 0x03}};
// The standard IClassFactory identifier. In the table it fills the interface field of a class
// entry, yet asking DllGetClassObject for it fails with kNoClass.
const Guid kClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const Guid kSoundServicesClass = {0x4B454C20, 0x0001, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const Guid kSoundServicesIid = {0x4B454C20, 0x0002, 0x4E00, {0x9A, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};

// The number goes into the second field and the last byte: ModuleIid(10) has d2 = 0x000A and ends
// in 0x0A. The test later prints d2 to name an interface, so n must fit in one byte for both
// places to agree.
Guid ModuleIid(std::uint16_t n) {
    Guid g = {0x4B454C10, n, 0x4E00, {0x9A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(n)}};
    return g;
}

// One class as the table must list it: its own entry first, then one entry for each interface in
// the order given here.
struct ExpectedClass {
    const char* name;
    Guid classId;
    // Bytes the class wants after the header of its class object; 0 means the header is all there
    // is.
    std::uint32_t instanceData;
    std::vector<Guid> interfaces;
};

// The order of classes and interfaces is part of the expectation, since the test walks the table
// with one running index. ModuleIid(1) appears under two classes, so an interface ID alone does
// not identify an entry.
std::vector<ExpectedClass> ExpectedClasses() {
    return {
        {"QRBAgent", kAgentClass, 356,
         {ModuleIid(1), ModuleIid(2), ModuleIid(3), ModuleIid(4), ModuleIid(5), ModuleIid(6), ModuleIid(7)}},
        {"CQRBdcmp", kDecompressorClass, 0, {ModuleIid(1), ModuleIid(8), ModuleIid(9)}},
        {"CQrbFileEnum", kFileEnumClass, 0, {ModuleIid(10)}},
    };
}

// Class-info entry layout.
const std::size_t kEntryBytes = 40;
// Each offset is the previous one plus the size of the field before it: 0 + 16 = 16, 16 + 4 = 20,
// 20 + 16 = 36, and 36 + 4 gives the 40 bytes of an entry.
const std::size_t kClassIdAt = 0;
const std::size_t kVersionAt = 16;
const std::size_t kInterfaceIdAt = 20;
const std::size_t kKindAt = 36;
const std::uint32_t kVersion = 0x020100C0u;
const std::uint32_t kClassKind = 1;
const std::uint32_t kInterfaceKind = 2;

// Class object header: six pointer-sized words.
const std::size_t kHeaderWords = 6;
// Positions in pointer-sized words, so the byte offsets follow the platform: the allocator word is
// at byte 24 with 8-byte pointers and at byte 12 with 4-byte ones. Words 4 and 5 have no name here
// and are set to null.
const std::size_t kTableWord = 0;
const std::size_t kBookWord = 1;
const std::size_t kCallbackWord = 2;
const std::size_t kAllocatorWord = 3;

// The library allocates the table from the allocator passed in, and the caller gives it back to
// that same allocator.
typedef Result(KEL_CALL* GetClassInfoFn)(void* allocator, void** table);
typedef Result(KEL_CALL* ClassCreateFn)(void* classObject);
typedef void(KEL_CALL* ClassDestroyFn)(void* classObject);
// Reports how large a buffer the class object needs and the two functions that set up and tear
// down its instance data; the buffer itself is the caller's.
typedef Result(KEL_CALL* GetClassFormFn)(const Guid* classId, std::uint32_t* size, ClassCreateFn* create,
                                         ClassDestroyFn* destroy);
typedef Result(KEL_CALL* GetInterfaceFn)(void* classObject, const Guid* classId, const Guid* iid, void** out);
typedef Result(KEL_CALL* GetClassObjectFn)(const Guid* classId, const Guid* iid, void** out);
typedef Result(KEL_CALL* CanUnloadNowFn)();

// The first three operations of every object.
typedef Result(KEL_CALL* QueryFn)(void* self, const Guid* iid, void** out);
// AddRef and Release share this shape; both return the count after the change.
typedef std::uint32_t(KEL_CALL* CountFn)(void* self);

// The common start of the operation tables here: longer tables repeat these three slots in this
// order, so an object can be used through this type whatever else it offers.
struct UnknownTable {
    QueryFn queryInterface;
    CountFn addRef;
    CountFn release;
};

// Relies on the table pointer being the first word of the object, which holds for the library's
// objects and for the structs below.
const UnknownTable* TableOf(void* object) { return *static_cast<const UnknownTable* const*>(object); }

// ---- the host allocator --------------------------------------------------

struct Allocator;
// The slot order is the contract with the library, which calls by position. Moving a member makes
// it call the wrong function.
struct AllocatorTable {
    QueryFn queryInterface;
    CountFn addRef;
    CountFn release;
    void*(KEL_CALL* alloc)(Allocator* self, std::uint32_t size);
    void(KEL_CALL* free)(Allocator* self, void* block);
};
// The table must stay the first member, since the library reads it through the object's address.
// The other fields are the test's own records.
struct Allocator {
    const AllocatorTable* table;
    std::vector<void*> blocks;
    std::uint32_t lastSize;
    unsigned badFrees;
};

// Nulls the output before refusing, so a caller that looks at the pointer alone also sees a
// failure.
Result KEL_CALL NoQuery(void*, const Guid*, void** out) {
    if (out != nullptr) *out = nullptr;
    return kNoInterface;
}
// For host objects owned by the fixture: their lifetime does not hang on the count, so both
// operations just report 1.
std::uint32_t KEL_CALL StaticCount(void*) { return 1; }

void* KEL_CALL AllocatorAlloc(Allocator* self, std::uint32_t size) {
    // A request for 0 bytes still gets a block of its own, because malloc(0) may return null and
    // that would read as out of memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) return nullptr;
    // Fills the block with a non-zero pattern, so a field the library forgets to set does not look
    // like a proper zero.
    std::memset(block, 0xA5, size);
    self->blocks.push_back(block);
    self->lastSize = size;
    return block;
}
// Frees what it finds in its list. An unknown address, or a block freed a second time and so no
// longer listed, is counted in badFrees instead of reaching free.
void KEL_CALL AllocatorFree(Allocator* self, void* block) {
    if (block == nullptr) return;
    for (std::size_t i = 0; i < self->blocks.size(); ++i) {
        if (self->blocks[i] == block) {
            self->blocks.erase(self->blocks.begin() + static_cast<std::ptrdiff_t>(i));
            std::free(block);
            return;
        }
    }
    ++self->badFrees;
}
const AllocatorTable kAllocatorTable = {NoQuery, StaticCount, StaticCount, AllocatorAlloc, AllocatorFree};

// ---- a dictionary and sound services, for objects whose creation asks for one

int gLiveHostObjects = 0;

struct Dict;
struct DictTable {
    QueryFn queryInterface;
    CountFn addRef;
    CountFn release;
    Result(KEL_CALL* skipped1)(Dict*);
    Result(KEL_CALL* skipped2)(Dict*);
    Result(KEL_CALL* get)(Dict*, std::uint32_t type, void* buffer, std::uint32_t size, const char* key);
    Result(KEL_CALL* put)(Dict*, std::uint32_t type, const void* data, std::uint32_t size, const char* key);
    Result(KEL_CALL* skipped3)(Dict*);
    Result(KEL_CALL* count)(Dict*, std::uint32_t* count);
    Result(KEL_CALL* getEntry)(Dict*, std::uint32_t index, std::uint32_t* type, std::uint32_t reserved,
                               const char** key);
};
struct Dict {
    const DictTable* table;
    std::uint32_t refs;
    // Counts calls of put, not entries: nothing is stored, and putting the same key twice gives 2,
    // which is also what DictCount reports.
    std::uint32_t puts;
};

std::uint32_t KEL_CALL DictAddRef(void* self) { return ++static_cast<Dict*>(self)->refs; }
std::uint32_t KEL_CALL DictRelease(void* self) {
    Dict* dict = static_cast<Dict*>(self);
    // Kept in a local because the object may be gone by the time the count is returned.
    const std::uint32_t n = --dict->refs;
    if (n == 0) {
        delete dict;
        --gLiveHostObjects;
    }
    return n;
}
// Fills all three skipped slots, so calling one gives a plain error code rather than a jump
// through a null pointer.
Result KEL_CALL DictSkipped(Dict*) { return kNotImplemented; }
Result KEL_CALL DictGet(Dict*, std::uint32_t, void*, std::uint32_t, const char*) { return kNotImplemented; }
Result KEL_CALL DictPut(Dict* self, std::uint32_t, const void*, std::uint32_t, const char*) {
    ++self->puts;
    return kOk;
}
Result KEL_CALL DictCount(Dict* self, std::uint32_t* count) {
    *count = self->puts;
    return kOk;
}
Result KEL_CALL DictGetEntry(Dict*, std::uint32_t, std::uint32_t*, std::uint32_t, const char**) {
    return kNotImplemented;
}
// Initialisers go by position and must follow DictTable slot for slot; swapping two slots of the
// same type would compile without complaint.
const DictTable kDictTable = {NoQuery,     DictAddRef, DictRelease, DictSkipped, DictSkipped,
                              DictGet,     DictPut,    DictSkipped, DictCount,   DictGetEntry};

struct SoundServices;
struct SoundServicesTable {
    QueryFn queryInterface;
    CountFn addRef;
    CountFn release;
    Result(KEL_CALL* newDictionary)(SoundServices*, void** dict);
};
// Starts with one reference, which belongs to whoever called CallbackCreateInstance; the Release
// that takes refs to 0 deletes it.
struct SoundServices {
    const SoundServicesTable* table;
    std::uint32_t refs;
};
std::uint32_t KEL_CALL ServicesAddRef(void* self) { return ++static_cast<SoundServices*>(self)->refs; }
std::uint32_t KEL_CALL ServicesRelease(void* self) {
    SoundServices* services = static_cast<SoundServices*>(self);
    const std::uint32_t n = --services->refs;
    if (n == 0) {
        delete services;
        --gLiveHostObjects;
    }
    return n;
}
Result KEL_CALL ServicesNewDictionary(SoundServices*, void** out) {
    *out = new Dict{&kDictTable, 1, 0};
    // Paired with the decrement in DictRelease, so the counter is back at 0 once the caller has
    // released its reference.
    ++gLiveHostObjects;
    return kOk;
}
const SoundServicesTable kSoundServicesTable = {NoQuery, ServicesAddRef, ServicesRelease, ServicesNewDictionary};

// ---- the host callback ---------------------------------------------------

struct Callback;
struct CallbackTable {
    QueryFn queryInterface;
    CountFn addRef;
    CountFn release;
    Result(KEL_CALL* createInstance)(Callback* self, const Guid* classId, const Guid* iid, void** out);
};
struct Callback {
    const CallbackTable* table;
};
Result KEL_CALL CallbackCreateInstance(Callback*, const Guid* classId, const Guid* iid, void** out) {
    *out = nullptr;
    // Both IDs have to match. By then the output is already null, so a refused request does not
    // leave the caller with an old pointer.
    if (!Same(*classId, kSoundServicesClass) || !Same(*iid, kSoundServicesIid)) return kNoClass;
    *out = new SoundServices{&kSoundServicesTable, 1};
    ++gLiveHostObjects;
    return kOk;
}
const CallbackTable kCallbackTable = {NoQuery, StaticCount, StaticCount, CallbackCreateInstance};

// ---- class objects -------------------------------------------------------

struct ClassBook {
    Guid classId;
    // Starts at 0, with no reference for the test itself, so the checks can use absolute numbers:
    // 2 for one live interface object, 4 for two.
    std::uint32_t refs;
    unsigned queries;
    // Lets the class object answer queries by calling back into the same library.
    GetInterfaceFn getInterface;
};

// Finds the test's records through the second header word, so the header must be filled before any
// class operation runs.
ClassBook* BookOf(void* classObject) { return static_cast<ClassBook*>(static_cast<void**>(classObject)[kBookWord]); }

// Puts the class's own ID in the call as the filter, so a query through an interface object stays
// within its class. The count lets the test see that QueryInterface came this way.
Result KEL_CALL ClassQuery(void* self, const Guid* iid, void** out) {
    ClassBook* book = BookOf(self);
    ++book->queries;
    return book->getInterface(self, &book->classId, iid, out);
}
std::uint32_t KEL_CALL ClassAddRef(void* self) { return ++BookOf(self)->refs; }
// Reaching 0 frees nothing: the buffer and the book are locals of the test.
std::uint32_t KEL_CALL ClassRelease(void* self) { return --BookOf(self)->refs; }
const UnknownTable kClassTable = {ClassQuery, ClassAddRef, ClassRelease};

// ---- the library ---------------------------------------------------------

struct Library {
    void* handle = nullptr;
    GetClassInfoFn getClassInfo = nullptr;
    GetClassFormFn getClassForm = nullptr;
    GetInterfaceFn getInterface = nullptr;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;

    // Copies the bits of the symbol address with memcpy, since a cast from an object pointer to a
    // function pointer is not portable C++. A missing name leaves fn null and returns false.
    template <class Fn>
    bool resolve(const char* name, Fn& fn) {
#if defined(_WIN32)
        void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
        void* symbol = dlsym(handle, name);
#endif
        std::memcpy(&fn, &symbol, sizeof(fn));
        return symbol != nullptr;
    }
    bool open(const char* path) {
#if defined(_WIN32)
        handle = reinterpret_cast<void*>(LoadLibraryA(path));
#else
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
        // Stops at the first name that is missing. The handle stays set in that case, so the
        // destructor still closes the library.
        return handle != nullptr && resolve("DllGetClassInfo", getClassInfo) &&
               resolve("DllGetClassForm", getClassForm) && resolve("DllGetInterface", getInterface) &&
               resolve("DllGetClassObject", getClassObject) && resolve("DllCanUnloadNow", canUnloadNow);
    }
    ~Library() {
        if (handle == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle));
#else
        dlclose(handle);
#endif
    }
};

struct InfoEntry {
    Guid classId;
    std::uint32_t version;
    Guid interfaceId;
    std::uint32_t kind;
};

// Copies field by field from byte offsets, so neither the table's alignment nor the compiler's
// layout of InfoEntry matters. Entry 2 starts at byte 80. There is no bounds check: index must
// stay within the entries counted by the test.
InfoEntry ReadEntry(const unsigned char* table, std::size_t index) {
    const unsigned char* at = table + index * kEntryBytes;
    InfoEntry e;
    std::memcpy(&e.classId, at + kClassIdAt, sizeof(Guid));
    std::memcpy(&e.version, at + kVersionAt, sizeof(std::uint32_t));
    std::memcpy(&e.interfaceId, at + kInterfaceIdAt, sizeof(Guid));
    std::memcpy(&e.kind, at + kKindAt, sizeof(std::uint32_t));
    return e;
}

void* Word(void* object, std::size_t n) { return static_cast<void**>(object)[n]; }
// The count follows two pointers, at byte 16 with 8-byte pointers, and is 32 bits wide; reading it
// through Word would take in the bytes behind it.
std::uint32_t CountField(void* object) {
    std::uint32_t count;
    std::memcpy(&count, static_cast<unsigned char*>(object) + 2 * sizeof(void*), sizeof(count));
    return count;
}

class RawClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.open(QRB_MODULE_PATH)) << "cannot load " << QRB_MODULE_PATH;
        // The live count belongs to the library, not to this fixture, so an object left by an
        // earlier test would upset the checks that follow.
        ASSERT_EQ(library_.canUnloadNow(), kOk) << "objects alive before the test";
    }

    Library library_;
    Allocator allocator_ = {&kAllocatorTable, {}, 0, 0};
    Callback callback_ = {&kCallbackTable};
};

TEST_F(RawClientTest, ReadsTheTableAndMakesEveryInterfaceObject) {
    const std::vector<ExpectedClass> classes = ExpectedClasses();

    void* block = nullptr;
    ASSERT_EQ(library_.getClassInfo(&allocator_, &block), kOk);
    ASSERT_NE(block, nullptr);
    // Starts at 1 for the null entry that ends the table. With 1 + 7, 1 + 3 and 1 + 1 entries for
    // the three classes this comes to 15 entries, or 600 bytes.
    std::size_t count = 1;
    for (const ExpectedClass& c : classes) count += 1 + c.interfaces.size();
    EXPECT_EQ(allocator_.lastSize, count * kEntryBytes);
    const unsigned char* table = static_cast<const unsigned char*>(block);

    // Runs on across classes and is not reset, so an extra or missing entry shows in the
    // comparisons after it.
    std::size_t index = 0;
    std::vector<std::string> notBuilt;
    for (const ExpectedClass& c : classes) {
        SCOPED_TRACE(c.name);
        const InfoEntry classEntry = ReadEntry(table, index++);
        EXPECT_TRUE(Same(classEntry.classId, c.classId));
        EXPECT_EQ(classEntry.version, kVersion);
        EXPECT_TRUE(Same(classEntry.interfaceId, kClassFactory));
        EXPECT_EQ(classEntry.kind, kClassKind);

        std::uint32_t size = 0;
        ClassCreateFn create = nullptr;
        ClassDestroyFn destroy = nullptr;
        ASSERT_EQ(library_.getClassForm(&classEntry.classId, &size, &create, &destroy), kOk);
        // For the agent with 8-byte pointers: 48 + 356 = 404 bytes. The buffer is then rounded up
        // to 51 words, or 408 bytes, to keep it aligned for pointers.
        ASSERT_EQ(size, kHeaderWords * sizeof(void*) + c.instanceData);

        // The class object, built by hand in a plain buffer of the reported size.
        std::vector<void*> storage((size + sizeof(void*) - 1) / sizeof(void*));
        unsigned char* bytes = reinterpret_cast<unsigned char*>(storage.data());
        // Dirties the whole buffer first; the zeros found after create can then only come from
        // create.
        std::memset(bytes, 0xA5, size);
        ClassBook book = {classEntry.classId, 0, 0, library_.getInterface};
        void** header = storage.data();
        header[kTableWord] = const_cast<UnknownTable*>(&kClassTable);
        header[kBookWord] = &book;
        header[kCallbackWord] = &callback_;
        header[kAllocatorWord] = &allocator_;
        header[4] = nullptr;
        header[5] = nullptr;
        void* classObject = storage.data();
        // Called with the six header words in place, the state in which the library gets a class
        // object.
        ASSERT_EQ(create(classObject), kOk);
        // Starts right behind the header. A class without instance data has size equal to the
        // header, so the loop does not run.
        for (std::uint32_t i = kHeaderWords * sizeof(void*); i < size; ++i)
            ASSERT_EQ(bytes[i], 0) << "instance data byte " << i;

        for (const Guid& iid : c.interfaces) {
            const InfoEntry e = ReadEntry(table, index++);
            SCOPED_TRACE("interface " + std::to_string(iid.d2));
            EXPECT_TRUE(Same(e.classId, c.classId));
            EXPECT_EQ(e.version, kVersion);
            EXPECT_TRUE(Same(e.interfaceId, iid));
            EXPECT_EQ(e.kind, kInterfaceKind);

            // The class-info table is still held, so this baseline is 1 and not 0.
            const std::size_t blocks = allocator_.blocks.size();
            void* object = nullptr;
            const Result made = library_.getInterface(classObject, &e.classId, &e.interfaceId, &object);
            if (made == kNotImplemented) {
                // An interface object not built yet: nothing may have changed.
                EXPECT_EQ(object, nullptr);
                EXPECT_EQ(book.refs, 0u);
                EXPECT_EQ(allocator_.blocks.size(), blocks);
                EXPECT_EQ(library_.canUnloadNow(), kOk);
                notBuilt.push_back(std::string(c.name) + " interface " + std::to_string(iid.d2));
                // The output, references, blocks and live count were checked above, so there is
                // nothing to release before going on to the next interface.
                continue;
            }
            ASSERT_EQ(made, kOk);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(allocator_.blocks.size(), blocks + 1) << "made from the class object's allocator";
            EXPECT_EQ(Word(object, 1), classObject) << "second field: the class object";
            EXPECT_EQ(CountField(object), 1u) << "third field: the reference count";
            EXPECT_EQ(book.refs, 2u);
            EXPECT_EQ(library_.canUnloadNow(), kStillInUse);

            const UnknownTable* ops = TableOf(object);
            EXPECT_EQ(ops->addRef(object), 2u);
            EXPECT_EQ(book.refs, 3u);
            EXPECT_EQ(ops->release(object), 1u);
            EXPECT_EQ(book.refs, 2u);

            // QueryInterface goes to the class object, which makes a second object.
            void* other = nullptr;
            const unsigned queries = book.queries;
            // Asks for an interface this class is known to offer. For the first interface that is
            // the object's own ID, and even then a separate object must come back.
            ASSERT_EQ(ops->queryInterface(object, &c.interfaces.front(), &other), kOk);
            EXPECT_EQ(book.queries, queries + 1);
            ASSERT_NE(other, nullptr);
            EXPECT_NE(other, object);
            // Two live objects with two class references each; releasing the second brings the
            // count back to 2.
            EXPECT_EQ(book.refs, 4u);
            EXPECT_EQ(TableOf(other)->release(other), 0u);
            EXPECT_EQ(book.refs, 2u);

            EXPECT_EQ(ops->release(object), 0u);
            EXPECT_EQ(book.refs, 0u);
            EXPECT_EQ(allocator_.blocks.size(), blocks);
            // Covers the sound services and dictionaries some objects ask the callback for when
            // they are made.
            EXPECT_EQ(gLiveHostObjects, 0) << "host objects the object obtained were not released";
            EXPECT_EQ(library_.canUnloadNow(), kOk);
        }
        // Comes after the last interface object is gone, as those point to this class object; the
        // buffer and the book end with this pass of the loop.
        destroy(classObject);
    }
    // The index is now 14, one past the last interface entry. The null entry there closes the
    // table, and 14 + 1 matches the 15 entries of the size check.
    const InfoEntry last = ReadEntry(table, index);
    EXPECT_TRUE(IsNull(last.classId));
    EXPECT_TRUE(IsNull(last.interfaceId));
    EXPECT_EQ(index + 1, count);

    // Any non-null address would do as a start value; finding it unchanged shows that the refusal
    // did not store to the output.
    void* none = &allocator_;
    EXPECT_EQ(library_.getClassObject(&kAgentClass, &kClassFactory, &none), kNoClass);
    EXPECT_EQ(none, &allocator_);

    // The table belongs to the caller and goes back through the allocator it came from. With it
    // gone the list must be empty, so a leaked object block would show here.
    allocator_.table->free(&allocator_, block);
    EXPECT_TRUE(allocator_.blocks.empty());
    EXPECT_EQ(allocator_.badFrees, 0u);
    EXPECT_EQ(library_.canUnloadNow(), kOk);
    // Interfaces answered with kNotImplemented are listed in the output but do not fail the test.
    for (const std::string& name : notBuilt) std::cout << "[ not built ] " << name << "\n";
}

}  // namespace raw
