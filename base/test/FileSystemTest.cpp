/*
 * Checks the global file system object and the file streams against real files, looking at the
 * results through plain POSIX and standard library calls as well. The fixture gives each of its
 * tests a fresh directory, and its two naming helpers address the same entry once for the code
 * under test and once for those direct calls. Failure tests compare whole messages, usually the
 * operation, the native path and the system's error text, so a change of wording breaks them. The
 * tests on /dev/full and on the global instance need no directory and run without the fixture.
 */
#include "base/core/FileStreams.h"
#include "base/core/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace base::core;

namespace {

std::string text(String const& s) {
    return s.getStdString();
}

// Gives "" both for an empty file and for one that cannot be opened, so it cannot prove that a
// file exists.
std::string readWholeFile(std::string const& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// A private directory tree under /tmp, removed after the test whatever happened.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters with the name it chose, so this has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/quenda-fs-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        mNative = name;
        mRoot = LocalFileSystem::filePathFromNative(String(name));
    }
    void TearDown() override {
        std::string command = "rm -rf '" + mNative + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // FilePath drops the leading slash of this absolute text and the file system adds it again, so
    // path("x") and native("x") reach the same entry.
    FilePath path(char const* relative) const { return FilePath(String((mNative + "/" + relative).c_str())); }
    std::string native(char const* relative) const { return mNative + "/" + relative; }
    void makeFile(char const* relative, std::string const& content) const {
        // The unnamed stream is destroyed at the end of the statement, so the content is in the
        // file and the file closed before the caller goes on.
        std::ofstream(native(relative), std::ios::binary) << content;
    }

    // Turns the outcome of an operation into text, so one EXPECT_EQ checks both that it threw and
    // what it said. Only IOException is caught; another exception type leaves the helper and fails
    // the test. The closing text stands for a call that threw nothing.
    template <typename F>
    static std::string messageOf(F&& operation) {
        try {
            operation();
        } catch (IOException const& e) {
            return text(e.getMessage());
        }
        return "<no exception>";
    }

    std::string mNative;
    FilePath mRoot;
};

// The mask can only be read by setting a new one, so it is set to 0 and put back at once. It
// belongs to the whole process, and leaving it at 0 would change the mode of whatever is created
// afterwards.
mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

TEST_F(FileSystemTest, questionsAboutEntries) {
    makeFile("file", "12345");
    ASSERT_EQ(mkdir(native("dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink(native("file").c_str(), native("link").c_str()), 0);
    struct Case {
        char const* name;
        bool exists;
        bool isFile;
        bool isDirectory;
    } const cases[] = {
        {"file", true, true, false},
        {"dir", true, false, true},
        {"link", true, true, false}, // links are followed
        {"missing", false, false, false},
        {"file/below", false, false, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(fs.exists(path(c.name)), c.exists) << c.name;
        EXPECT_EQ(fs.isFile(path(c.name)), c.isFile) << c.name;
        EXPECT_EQ(fs.isDirectory(path(c.name)), c.isDirectory) << c.name;
    }
    // The length counts bytes.
    EXPECT_EQ(fs.getFileLength(path("file")), 5u);
    EXPECT_EQ(messageOf([&] { fs.getFileLength(path("missing")); }),
              "Could not determine size of file " + native("missing") + ": No such file or directory");

    fs.deleteFile(path("file"));
    EXPECT_FALSE(fs.exists(path("file")));
    fs.deleteFile(path("file")); // reports nothing
}

TEST_F(FileSystemTest, createDirectoryUsesMode0776AndAcceptsAnExistingDirectory) {
    fs.createDirectory(path("d"));
    struct stat info;
    ASSERT_EQ(stat(native("d").c_str(), &info), 0);
    // The process mask takes bits away from the requested mode: with a mask of 022, 0776 becomes
    // 0754. Comparing with plain 0776 would make the test depend on the shell that started it.
    EXPECT_EQ(info.st_mode & 0777, 0776u & ~currentUmask());
    fs.createDirectory(path("d"));

    makeFile("plain", "");
    EXPECT_EQ(messageOf([&] { fs.createDirectory(path("plain")); }),
              "Could not create directory " + native("plain") + ": File exists");
    // Only the last component is created; a parent that does not exist is an error here, unlike
    // with createDirectories.
    EXPECT_EQ(messageOf([&] { fs.createDirectory(path("no/parent")); }),
              "Could not create directory " + native("no/parent") + ": No such file or directory");
}

TEST_F(FileSystemTest, createDirectoriesBuildsFromTheTopDown) {
    fs.createDirectories(path("a/b/c"));
    EXPECT_TRUE(fs.isDirectory(path("a/b/c")));
    fs.createDirectories(path("a/b/c"));
    fs.createDirectories(FilePath::ROOT);
    makeFile("a/file", "");
    // The message names "a/file" and not "a/file/x": the levels are made from the top, and the
    // first one that cannot be a directory ends the work.
    EXPECT_EQ(messageOf([&] { fs.createDirectories(path("a/file/x")); }),
              "Could not create directory " + native("a/file") + ": File exists");
}

TEST_F(FileSystemTest, removeDirectoryNeedsAnEmptyDirectory) {
    fs.createDirectories(path("full/inner"));
    EXPECT_EQ(messageOf([&] { fs.removeDirectory(path("full")); }),
              "Could not delete directory " + native("full") + ": Directory not empty");
    // The inner directory has to go first, since "full" can be removed only once it is empty.
    fs.removeDirectory(path("full/inner"));
    fs.removeDirectory(path("full"));
    EXPECT_FALSE(fs.exists(path("full")));
}

TEST_F(FileSystemTest, listingReturnsEveryNameButDotAndDotDot) {
    makeFile("one", "");
    makeFile("two.txt", "");
    fs.createDirectory(path("sub"));
    std::vector<String> names = fs.listChildren(mRoot);
    std::vector<std::string> sorted;
    for (String const& name : names)
        sorted.push_back(text(name));
    // A directory is listed in no particular order, so a sorted copy is compared. The unsorted
    // names are kept for the comparison with the paths below.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"one", "sub", "two.txt"}));

    std::vector<FilePath> paths{FilePath("kept")};
    fs.listChildPaths(mRoot, paths);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(text(paths[0].getPath()), "kept");
    // The paths are appended behind the entry already there, which shifts them by one: paths[1]
    // belongs to names[0]. This relies on two listings of an unchanged directory having the same
    // order.
    for (size_t i = 1; i < paths.size(); i++)
        EXPECT_EQ(paths[i], mRoot.getSubPath(names[i - 1]));
    EXPECT_EQ(fs.listChildPaths(mRoot).size(), 3u);

    EXPECT_TRUE(fs.listChildren(path("sub")).empty());
    EXPECT_EQ(messageOf([&] { fs.listChildren(path("missing")); }), "listFiles failed, opendir returned nullptr");
}

TEST_F(FileSystemTest, createOutputStreamCreatesTheParentsAndTheFileAtOnce) {
    SmartPtr<OutputStream> out = fs.createOutputStream(path("a/b/c.txt"), nullptr);
    EXPECT_TRUE(fs.isDirectory(path("a")));
    EXPECT_TRUE(fs.isDirectory(path("a/b")));
    EXPECT_TRUE(fs.isFile(path("a/b/c.txt")));
    EXPECT_EQ(fs.getFileLength(path("a/b/c.txt")), 0u);

    out->writeInt32(0x01020304);
    // Written as its two UTF-8 bytes, with no length in front and no terminator. After the four
    // bytes of the integer, highest first, the file holds six bytes.
    out->writeString(String("\xC3\xA4"));
    // Behind a 1024-byte buffer: nothing reaches the file before the flush.
    EXPECT_EQ(fs.getFileLength(path("a/b/c.txt")), 0u);
    out->close();
    EXPECT_EQ(readWholeFile(native("a/b/c.txt")), std::string("\x01\x02\x03\x04\xC3\xA4"));

    SmartPtr<InputStream> in = fs.createInputStream(path("a/b/c.txt"), nullptr);
    EXPECT_EQ(in->readInt32(), 0x01020304);
    // The count is in characters: reading one takes both bytes of the text.
    EXPECT_EQ(text(in->readString(1)), "\xC3\xA4");
    uint8_t rest[4];
    // Reading at the end of the file returns 0 and does not throw.
    EXPECT_EQ(in->readBytes(rest, sizeof rest), 0u);
    in->close();

    // A second stream truncates.
    fs.createOutputStream(path("a/b/c.txt"), nullptr)->close();
    EXPECT_EQ(fs.getFileLength(path("a/b/c.txt")), 0u);
}

TEST_F(FileSystemTest, theRootIsNoFile) {
    EXPECT_EQ(messageOf([] { fs.createInputStream(FilePath::ROOT, nullptr); }),
              "Cannot create input stream for file system root");
    EXPECT_EQ(messageOf([] { fs.createOutputStream(FilePath::ROOT, nullptr); }),
              "Cannot create output stream for file system root");
}

TEST_F(FileSystemTest, writeTextFileInTheGivenEncoding) {
    // An empty text still creates the file.
    fs.writeTextFile(path("empty.txt"), String(), nullptr);
    EXPECT_TRUE(fs.isFile(path("empty.txt")));
    EXPECT_EQ(fs.getFileLength(path("empty.txt")), 0u);

    // A null encoding writes UTF-8, and the directory "deep" is created on the way.
    fs.writeTextFile(path("deep/utf8.txt"), String("a\xE2\x82\xAC"), nullptr);
    EXPECT_EQ(readWholeFile(native("deep/utf8.txt")), "a\xE2\x82\xAC");
    fs.writeTextFile(path("utf16.txt"), String("a\xE2\x82\xAC"), TextEncoding::getUTF16BE());
    // The length 4 has to be given because the first expected byte is 0, where a plain C string
    // would end. It also shows that no byte order mark is written.
    EXPECT_EQ(readWholeFile(native("utf16.txt")), std::string("\x00\x61\x20\xAC", 4));
}

TEST_F(FileSystemTest, fileStreamFailuresNameTheFile) {
    std::string missing = native("missing");
    EXPECT_EQ(messageOf([&] { FileInputStream::create(String(missing.c_str()), nullptr); }),
              "Could not open file \"" + missing + "\" for reading: No such file or directory");
    std::string noDirectory = native("no/such/file");
    // The stream class does not create parent directories; fs.createOutputStream does that before
    // a file is opened.
    EXPECT_EQ(messageOf([&] { FileOutputStream::create(String(noDirectory.c_str()), false, nullptr, 0); }),
              "Could not open file \"" + noDirectory + "\" for writing: No such file or directory");

    // A directory opens for reading, but reading it fails.
    SmartPtr<FileInputStream> directory = FileInputStream::create(String(mNative.c_str()), nullptr);
    uint8_t byte;
    EXPECT_EQ(messageOf([&] { directory->readBytes(&byte, 1); }), "fread() error: Is a directory");
}

TEST(FileOutputStream, fullDeviceFailsAtFlushAndAtClose) {
    // /dev/full can be opened for writing but fails each real write with "No space left on
    // device". The last argument 0 asks for no BufferedOutputStream, so the error shows where the
    // C library hands its own buffer on.
    SmartPtr<OutputStream> flushed = FileOutputStream::create(String("/dev/full"), false, nullptr, 0);
    flushed->writeByte(1); // into the C library's buffer
    try {
        flushed->flush();
        FAIL() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Could not flush file \"/dev/full\": No space left on device");
    }

    SmartPtr<OutputStream> closed = FileOutputStream::create(String("/dev/full"), false, nullptr, 0);
    closed->writeByte(1);
    try {
        closed->close();
        FAIL() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Could not close file \"/dev/full\": No space left on device");
    }
    closed->close(); // forgotten all the same: nothing left to close

    // Larger than the C library's buffer, so fwrite itself reports the short write.
    SmartPtr<OutputStream> written = FileOutputStream::create(String("/dev/full"), false, nullptr, 0);
    // 1 << 20 is 1048576 bytes.
    std::vector<uint8_t> block(1 << 20, 7);
    try {
        written->writeBytes(block.data(), block.size());
        FAIL() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Error writing to file \"/dev/full\": No space left on device");
    }
}

TEST_F(FileSystemTest, appendModeAndTheOptionalBuffer) {
    String file(native("log").c_str());
    // The last argument chooses what create returns: 0 gives the bare file stream, 16 wraps it in
    // a buffered one. The second argument opens for appending, which keeps "one" in front of
    // "two".
    SmartPtr<OutputStream> plain = FileOutputStream::create(file, false, nullptr, 0);
    EXPECT_NE(dynamic_cast<FileOutputStream*>(plain.get()), nullptr);
    plain->writeString(String("one\n"));
    plain->close();

    SmartPtr<OutputStream> buffered = FileOutputStream::create(file, true, nullptr, 16);
    EXPECT_NE(dynamic_cast<BufferedOutputStream*>(buffered.get()), nullptr);
    buffered->writeString(String("two\n"));
    buffered->close();
    EXPECT_EQ(readWholeFile(native("log")), "one\ntwo\n");

    // Without the append flag the eight bytes already there are dropped, and one byte remains.
    SmartPtr<OutputStream> truncating = FileOutputStream::create(file, false, nullptr, 0);
    truncating->writeByte('x');
    truncating->close();
    EXPECT_EQ(readWholeFile(native("log")), "x");
}

TEST_F(FileSystemTest, streamsClosedOnlyByTheirDestructorsStillReleaseTheFile) {
    makeFile("data", "abc");
    {
        FileInputStream in(String(native("data").c_str()), nullptr);
        in.open(String(native("data").c_str()));
        EXPECT_EQ(in.readByte(), 'a');
    }
    {
        SmartPtr<OutputStream> out = FileOutputStream::create(String(native("out").c_str()), false, nullptr, 0);
        out->writeByte('z');
    }
    // Destroying does not flush the stream's own buffer, but the FILE is closed and so written out.
    EXPECT_EQ(readWholeFile(native("out")), "z");
}

TEST(LocalFileSystemInstance, smartPointersOnTheGlobalInstanceNeverDeleteIt) {
    // The global object is not made with new, so its count must not fall to 0. The count is at
    // least 1 before any pointer here holds it, and a SmartPtr that comes and goes returns it to
    // that value.
    int32_t before = fs.getRefCount();
    EXPECT_GE(before, 1);
    {
        SmartPtr<FileSystem> held(&fs);
        EXPECT_EQ(fs.getRefCount(), before + 1);
    }
    EXPECT_EQ(fs.getRefCount(), before);
    EXPECT_TRUE(fs.isDirectory(FilePath::ROOT));
}
