/*
 * Prepares one import through a module's reader and writes the scratch files that imports read. A
 * reader that cannot be made only marks the test failed and construction goes on, so import needs
 * a non-null reader.
 */
#include "import_session.h"

#include <gtest/gtest.h>

#include "kel/ids.h"
#include "qrb_builder_import.h"
#include "session_fixture.h"

namespace qrbtest {

ImportRun::ImportRun(hostkit::LoadedModule& module, const std::string& path) {
    EXPECT_EQ(module.get(kAgentClassId, reader), kResOk);
    file.adopt(new hostkit::FileRef(path));
    if (reader != nullptr) {
        EXPECT_EQ(reader->SetFile(file.get()), kResOk);
    }
}

ImportRun::~ImportRun() {
    // The reader goes first, while the FileRef it was given is still held here.
    reader.reset();
    file.reset();
}

hostkit::StreamBase* ImportRun::stream() const {
    return dynamic_cast<hostkit::StreamBase*>(file->lastReadStream());
}

std::string ScratchFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Tests run in parallel processes: one scratch name per test.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = name;
    if (test != nullptr) unique = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
    // Names of parameterised tests contain '/', which the path would take for a folder.
    for (char& c : unique)
        if (c == '/') c = '_';
    const std::string path = ScratchPath(unique);
    WriteFileBytes(path, bytes);
    return path;
}

}  // namespace qrbtest
