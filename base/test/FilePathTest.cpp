/*
 * Pins the text rules of FilePath and its conversion to and from native POSIX paths. Most tests
 * walk a table whose rows pair an input with the exact text expected back, and print the row on
 * failure. A FilePath built from text holds its components joined by single slashes, with none at
 * either end, and the empty text is the root. LocalFileSystem puts the leading slash back on the
 * way out. On the way in it resolves "." and ".." and starts relative texts at the working
 * directory, which FilePath itself does not do.
 */
#include "base/core/FilePath.h"
#include "base/core/FileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

using namespace base::core;

namespace {

std::string text(String const& s) {
    return s.getStdString();
}

std::string pathText(FilePath const& p) {
    return text(p.getPath());
}

} // namespace

TEST(FilePath, normalisesTheTextItIsBuiltFrom) {
    struct Case {
        char const* input;
        char const* expected;
    } const cases[] = {
        {"", ""},
        {"/", ""},
        {"//", ""},
        {"///", ""},
        {"\"", ""}, // the lone double quotation mark is the root too
        {"\"\"", "\"\""},
        {"a", "a"},
        {"a.txt", "a.txt"},
        {"a/b", "a/b"},
        {"a/b/", "a/b"},
        {"/a//b/", "a/b"},
        {"//a/b", "a/b"},
        {"a///b//c", "a/b/c"},
        {"/a/../b", "a/../b"}, // not resolved
        {"/./a/.", "./a/."},
        {"/\xC3\xA4/\xE2\x82\xAC", "\xC3\xA4/\xE2\x82\xAC"},
    };
    // Each row runs through both constructors, so the char const* and the String overload have to
    // follow the same rules.
    for (Case const& c : cases) {
        EXPECT_EQ(pathText(FilePath(c.input)), c.expected) << "char const* " << c.input;
        EXPECT_EQ(pathText(FilePath(String(c.input))), c.expected) << "String " << c.input;
    }
    EXPECT_TRUE(FilePath("//").isRoot());
    EXPECT_TRUE(FilePath().isRoot());
    EXPECT_TRUE(FilePath::ROOT.isRoot());
    EXPECT_FALSE(FilePath("a").isRoot());
    EXPECT_EQ(FilePath("/a//b/"), FilePath("a/b"));
    EXPECT_NE(FilePath("a/b"), FilePath("a/c"));
}

TEST(FilePath, setPathTakesTheTextUnchanged) {
    FilePath path;
    // The constructor would turn this text into "x/y"; setPath skips that step, so a path set this
    // way need not be in normal form.
    path.setPath(String("/x//y/"));
    EXPECT_EQ(pathText(path), "/x//y/");
}

// The extension is what follows the last dot of the last component, so the dot in "dir.d/file"
// does not count and "a.tar.gz" loses only "gz". "name." has an extension that is empty:
// getExtension alone cannot tell it from "file", hasExtension can.
TEST(FilePath, nameAndExtension) {
    struct Case {
        char const* path;
        char const* name;
        bool hasExtension;
        char const* extension;
        char const* withoutExtension;
    } const cases[] = {
        {"", "", false, "", ""},
        {"a", "a", false, "", "a"},
        {"a.tar.gz", "a.tar.gz", true, "gz", "a.tar"},
        {"dir.d/file", "file", false, "", "dir.d/file"},
        {"dir.d/file.txt", "file.txt", true, "txt", "dir.d/file"},
        {"x/name.", "name.", true, "", "x/name"},
    };
    for (Case const& c : cases) {
        FilePath path(c.path);
        EXPECT_EQ(text(path.getName()), c.name) << c.path;
        EXPECT_EQ(path.hasExtension(), c.hasExtension) << c.path;
        EXPECT_EQ(text(path.getExtension()), c.extension) << c.path;
        EXPECT_EQ(pathText(path.getFilePathWithoutExtension()), c.withoutExtension) << c.path;
        // Changes the path in place, so it comes last. Had the call before it altered the path
        // too, "a.tar.gz" would end here as "a" and not "a.tar".
        path.removeExtension();
        EXPECT_EQ(pathText(path), c.withoutExtension) << c.path;
    }
}

TEST(FilePath, parentsAndSubPaths) {
    struct ParentCase {
        char const* path;
        char const* parent;
    } const parents[] = {{"a", ""}, {"", ""}, {"a/b", "a"}, {"a/b/c", "a/b"}};
    for (ParentCase const& c : parents)
        EXPECT_EQ(pathText(FilePath(c.path).getParent()), c.parent) << c.path;

    struct SubCase {
        char const* path;
        char const* name;
        char const* expected;
    } const subs[] = {
        {"", "x", "x"},
        {"a", "x", "a/x"},
        {"a", "", "a"},
        {"a", "x//y/", "a/x//y/"}, // appended as given
    };
    // A slash goes in only when both sides have text: the root plus "x" is "x", and "a" plus ""
    // stays "a".
    for (SubCase const& c : subs)
        EXPECT_EQ(pathText(FilePath(c.path).getSubPath(String(c.name))), c.expected) << c.path << " + " << c.name;

    FilePath path("a");
    path.append(FilePath("b/c"));
    EXPECT_EQ(pathText(path), "a/b/c");
    path.append(FilePath::ROOT);
    EXPECT_EQ(pathText(path), "a/b/c");
    // Unlike getSubPath, operator+ puts no slash before the text, so it can add an extension to
    // the last name.
    EXPECT_EQ(pathText(FilePath("a/file") + String(".wav")), "a/file.wav");
    FilePath root;
    root.appendText(String("name"));
    EXPECT_EQ(pathText(root), "name");
}

TEST(FilePath, partsAreTheComponents) {
    EXPECT_TRUE(FilePath::ROOT.getParts().empty());
    std::vector<String> parts = FilePath("/usr/share/x").getParts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(text(parts[0]), "usr");
    EXPECT_EQ(text(parts[2]), "x");
    // The overload that takes a vector appends to it: one entry before and two components make
    // three.
    std::vector<String> appended{String("first")};
    FilePath("a/b").getParts(appended);
    ASSERT_EQ(appended.size(), 3u);
    EXPECT_EQ(text(appended[0]), "first");
    EXPECT_EQ(text(appended[2]), "b");
}

TEST(LocalFileSystemPaths, nativeTextsAndBack) {
    EXPECT_EQ(text(LocalFileSystem::filePathToNative(FilePath::ROOT)), "/");
    EXPECT_EQ(text(LocalFileSystem::filePathToNative(FilePath("usr/share"))), "/usr/share");
    EXPECT_EQ(text(fs.getNativeFilePath(FilePath("usr/share"))), "/usr/share");

    struct Case {
        char const* native;
        char const* expected;
    } const cases[] = {
        {"/", ""},
        {"/a/b/..", "a"},
        {"/..", ""},
        {"/../../a", "a"},
        {"/a/./b/../c", "a/c"},
        {"//a//b//", "a/b"},
        {"/a/...", "a/..."},
    };
    // ".." removes the component before it and does nothing at the root, so "/../../a" gives "a".
    // In "/a/./b/../c" the "b" is added and taken off again, leaving "a/c". Three dots are an
    // ordinary name.
    for (Case const& c : cases)
        EXPECT_EQ(pathText(LocalFileSystem::filePathFromNative(String(c.native))), c.expected) << c.native;
}

TEST(LocalFileSystemPaths, relativeNativeTextsStartFromTheWorkingDirectory) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    FilePath current = LocalFileSystem::filePathFromNative(String(cwd));
    EXPECT_EQ(text(LocalFileSystem::getCurrentNativePath()), cwd);
    EXPECT_EQ(LocalFileSystem::getCurrentPath(), current);
    EXPECT_EQ(LocalFileSystem::filePathFromNative(String("x/y")), current.getSubPath(String("x")).getSubPath(String("y")));
    EXPECT_EQ(LocalFileSystem::filePathFromNative(String("x/..")), current);
    // An empty native text means the working directory, whereas an empty FilePath text means the
    // root.
    EXPECT_EQ(LocalFileSystem::filePathFromNative(String("")), current);
}
