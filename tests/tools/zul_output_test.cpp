// What zul writes, and what it must never lose: files it did not create,
// devices and FIFOs, the input itself, and output cut short by a failure or
// an interruption.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "tests/support/process.h"

namespace kel {
namespace {

using test::readFile;
using test::runProcess;
using test::writeFile;

class ZulOutput : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "zul_output_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        runProcess("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
        source_ = dir_ + "song.ksong";
        runProcess("cp " ZUL_SOURCE_DIR "/songs/examples/small-hours.ksong " + source_);
        song_ = dir_ + "song.zul";
        const test::ProcessResult built = zul("build " + source_ + " -o " + song_);
        ASSERT_EQ(built.status, 0) << built.err;
    }
    test::ProcessResult zul(const std::string& args) { return runProcess(std::string(ZUL_PATH) + " " + args); }
    // The commands that write a file, each missing only its output path.
    std::vector<std::string> writers() const {
        return {"render -q --frames 100 " + song_ + " -o ", "build " + source_ + " -o ", "dump " + song_ + " -o "};
    }
    std::string files() { return runProcess("ls -A " + dir_).out; }

    std::string dir_, source_, song_;
};

// A character device like /dev/null (1,3) or /dev/full (1,7), where the
// system lets the test make one.
bool makeDevice(const std::string& path, unsigned minor) {
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

bool isCharacterDevice(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

TEST_F(ZulOutput, DevicesAreWrittenInPlaceAndNeverRemoved) {
    if (!makeDevice(dir_ + "null", 3) || !makeDevice(dir_ + "full", 7)) GTEST_SKIP() << "cannot make device nodes here";
    for (const std::string& writer : writers()) {
        const test::ProcessResult toNull = zul(writer + dir_ + "null");
        EXPECT_EQ(toNull.status, 0) << writer << toNull.err;
        EXPECT_TRUE(isCharacterDevice(dir_ + "null")) << writer;

        const test::ProcessResult toFull = zul(writer + dir_ + "full --force");
        EXPECT_EQ(toFull.status, 1) << writer;
        EXPECT_NE(toFull.err.find(dir_ + "full: cannot write it: No space left on device"), std::string::npos)
            << writer << toFull.err;
        EXPECT_TRUE(isCharacterDevice(dir_ + "full")) << writer;
    }
    EXPECT_EQ(files(), "full\nnull\nsong.ksong\nsong.zul\n");  // no temporary file is left
}

TEST_F(ZulOutput, AFifoIsWrittenInPlace) {
    ASSERT_EQ(runProcess("mkfifo " + dir_ + "pipe").status, 0);
    for (const std::string& writer : writers()) {
        const std::string pipe = dir_ + "pipe", got = dir_ + "got";
        const test::ProcessResult result = runProcess("timeout 10 cat " + pipe + " > " + got + " & " + ZUL_PATH + " " +
                                                      writer + pipe + "; status=$?; wait; test $status = 0 && test -p " +
                                                      pipe + " && test -s " + got);
        EXPECT_EQ(result.status, 0) << writer << result.err;
    }
}

TEST_F(ZulOutput, ExistingFilesAndTheInputAreKept) {
    for (const std::string& writer : writers()) {
        writeFile(dir_ + "precious", "precious");
        const test::ProcessResult kept = zul(writer + dir_ + "precious");
        EXPECT_EQ(kept.status, 1) << writer;
        EXPECT_NE(kept.err.find("exists already; give --force"), std::string::npos) << writer << kept.err;
        EXPECT_EQ(readFile(dir_ + "precious"), "precious") << writer;
        EXPECT_EQ(zul(writer + dir_ + "precious --force").status, 0) << writer;
        EXPECT_NE(readFile(dir_ + "precious"), "precious") << writer;
    }
    const std::string source = readFile(source_), image = readFile(song_);
    for (const std::string& sameFile : {"build " + source_ + " --force -o " + source_, "dump " + song_ + " --force -o " + song_,
                                        "render -q " + song_ + " --force -o " + song_,
                                        "build " + source_ + " --force -o " + dir_ + "../" + dir_.substr(dir_.rfind('/', dir_.size() - 2) + 1) + "song.ksong"}) {
        const test::ProcessResult refused = zul(sameFile);
        EXPECT_EQ(refused.status, 1) << sameFile;
        EXPECT_NE(refused.err.find("is the input file"), std::string::npos) << sameFile << refused.err;
    }
    EXPECT_EQ(readFile(source_), source);
    EXPECT_EQ(readFile(song_), image);
}

// Starts a long render, waits until `started` (a shell test) holds, so the
// signal meets a render under way however slow the machine, then sends it.
test::ProcessResult interruptRender(const std::string& signal, const std::string& args, const std::string& started) {
    return runProcess(std::string(ZUL_PATH) + " render -q --seconds 3000 " + args + " & pid=$!; " +
                      "for i in $(seq 600); do " + started + " && break; sleep 0.05; done; " +
                      "kill -s " + signal + " $pid; wait $pid");
}

TEST_F(ZulOutput, AnInterruptedRenderLeavesNoBrokenFile) {
    writeFile(dir_ + "old.wav", "old");
    const std::string temporaryExists = "ls -A " + dir_ + " | grep -q '\\.wav\\.'";
    for (const char* signal : {"INT", "TERM", "HUP", "QUIT", "USR1", "ALRM"}) {
        for (const std::string& output : {dir_ + "new.wav", dir_ + "old.wav --force"}) {
            const test::ProcessResult cut = interruptRender(signal, song_ + " -o " + output, temporaryExists);
            EXPECT_EQ(cut.status, 1) << signal << " " << output;
            EXPECT_NE(cut.err.find("interrupted after"), std::string::npos) << cut.err;
            EXPECT_NE(cut.err.find("was not written"), std::string::npos) << cut.err;
        }
        EXPECT_EQ(files(), "old.wav\nsong.ksong\nsong.zul\n") << signal;
        EXPECT_EQ(readFile(dir_ + "old.wav"), "old");
    }
    // Standard output keeps what was written; the message says it is unfinished.
    const std::string raw = dir_ + "out.raw";
    const test::ProcessResult piped =
        interruptRender("INT", "--format raw " + song_ + " -o - > " + raw, "[ -s " + raw + " ]");
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("standard output ends there, unfinished"), std::string::npos) << piped.err;
}

// A write that fails (the file-size limit, a pipe closed by its reader) is an
// error in a sentence, not a signal, and leaves no temporary file of the
// output or of the stems.
TEST_F(ZulOutput, AFailedWriteLeavesNoTemporaryFile) {
    const std::string render = std::string(ZUL_PATH) + " render -q --seconds 5 " + song_ + " --stems " + dir_ + "stems";
    const test::ProcessResult limited = runProcess("ulimit -f 200; " + render + " -o " + dir_ + "big.wav");
    EXPECT_EQ(limited.status, 1) << limited.err;
    EXPECT_NE(limited.err.find(": cannot write it: it would grow past the largest file allowed here (ulimit -f"),
              std::string::npos) << limited.err;
    EXPECT_EQ(limited.err.find('\n'), limited.err.size() - 1) << limited.err;
    const test::ProcessResult closed =
        runProcess("{ " + render + " --force -o -; echo $? > " + dir_ + "status; } | head -c 1000 > /dev/null; cat " + dir_ +
                   "status; rm " + dir_ + "status");
    EXPECT_EQ(closed.out, "1\n") << closed.err;
    EXPECT_NE(closed.err.find("standard output: cannot write it: Broken pipe"), std::string::npos) << closed.err;
    EXPECT_EQ(files(), "song.ksong\nsong.zul\nstems\n");
    EXPECT_EQ(runProcess("ls -A " + dir_ + "stems").out, "");
}

// Where a render may write and what it keeps: the mix never lands on a stem's
// file, a replaced file keeps its permissions, a link is followed even when
// it leads nowhere yet.
TEST_F(ZulOutput, OutputPathEdges) {
    const std::string render = "render -q --frames 1000 " + source_ + " ";
    runProcess("cd " + dir_ + " && mkdir stems kit && touch stems/02-noise.wav && ln -s stems/01-kick.wav tokick && "
               "ln stems/02-noise.wav hardnoise && ln -s kit/made.wav dangling && ln -s loop loop");
    const struct {
        std::string args;
        int status;
        std::string says;  // in the error, or empty
    } cases[] = {
        {"-o " + dir_ + "stems/01-kick.wav --stems " + dir_ + "stems", 1, "is also the file of stem 01-kick"},
        {"-o " + dir_ + "kit/../stems/./01-kick.wav --stems " + dir_ + "stems", 1, "is also the file of stem 01-kick"},
        {"-o " + dir_ + "tokick --stems " + dir_ + "stems", 1, "is also the file of stem 01-kick"},
        {"-o " + dir_ + "hardnoise --force --stems " + dir_ + "stems", 1, "is also the file of stem 02-noise"},
        {"-o - --stems " + dir_ + "stems > " + dir_ + "stems/02-noise.wav", 1, "standard output is also the file of stem 02-noise"},
        {"-o " + dir_ + "loop", 1, "loop: cannot create it: Too many levels of symbolic links"},
        {"-o " + dir_ + "dangling", 0, ""},
    };
    for (const auto& c : cases) {
        const test::ProcessResult result = runProcess(std::string(ZUL_PATH) + " " + render + c.args);
        EXPECT_EQ(result.status, c.status) << c.args << result.err;
        if (!c.says.empty()) {
            EXPECT_NE(result.err.find(c.says), std::string::npos) << c.args << result.err;
        }
    }
    // Nothing was written where a stem lies, and the dangling link now leads to the render.
    EXPECT_EQ(runProcess("ls -A " + dir_ + "stems").out, "02-noise.wav\n");
    EXPECT_EQ(readFile(dir_ + "stems/02-noise.wav"), "");
    EXPECT_EQ(runProcess("test -L " + dir_ + "dangling").status, 0);
    EXPECT_EQ(readFile(dir_ + "kit/made.wav").size(), 44u + 4000u);

    // --force keeps the mode of the file it replaces; a hard link keeps the old file.
    writeFile(dir_ + "private.wav", "old");
    runProcess("chmod 0640 " + dir_ + "private.wav && ln " + dir_ + "private.wav " + dir_ + "other-name.wav");
    ASSERT_EQ(zul(render + "--force -o " + dir_ + "private.wav").status, 0);
    struct stat info {};
    ASSERT_EQ(stat((dir_ + "private.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(readFile(dir_ + "private.wav").size(), 44u + 4000u);
    EXPECT_EQ(readFile(dir_ + "other-name.wav"), "old");
}

}  // namespace
}  // namespace kel
