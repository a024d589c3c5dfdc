#include "base/core/FilePath.h"

#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

namespace base::core {

FilePath const FilePath::ROOT QUENDA_AT_PROCESS_START_AFTER(2, 1);

namespace {

constexpr uint32_t SLASH = '/';
constexpr uint32_t DOUBLE_QUOTE = '"';

String normalise(String const& text) {
    uint64_t length = text.getLength();
    if (length == 0)
        return String();
    // A lone double quotation mark names the root as well.
    if (length == 1 && text.getCharAt(0) == Char(DOUBLE_QUOTE))
        return String();
    if (text.indexOf(Char(SLASH)) == String::NoIndex)
        return text;

    StringBuilder result;
    bool pendingSeparator = false;
    for (uint64_t i = 0; i < length; i++) {
        Char c = text.getCharAt(i);
        if (c == Char(SLASH)) {
            // Leading separators vanish, a run between two names becomes one, a trailing one vanishes.
            pendingSeparator = result.getLength() > 0;
            continue;
        }
        if (pendingSeparator) {
            result.append(Char(SLASH));
            pendingSeparator = false;
        }
        result.append(c);
    }
    return String(result);
}

} // namespace

FilePath::FilePath(char const* text) : mPath(normalise(String(text))) {}

FilePath::FilePath(String const& text) : mPath(normalise(text)) {}

String FilePath::getName() const {
    uint64_t slash = mPath.lastIndexOf(SEPARATOR);
    if (slash == String::NoIndex)
        return mPath;
    return mPath.substring(slash + 1);
}

uint64_t FilePath::findExtensionDot() const {
    uint64_t dot = mPath.lastIndexOf(Char(static_cast<uint32_t>('.')));
    if (dot == String::NoIndex)
        return String::NoIndex;
    uint64_t slash = mPath.lastIndexOf(SEPARATOR);
    if (slash != String::NoIndex && slash > dot)
        return String::NoIndex;
    return dot;
}

bool FilePath::hasExtension() const {
    return findExtensionDot() != String::NoIndex;
}

String FilePath::getExtension() const {
    uint64_t dot = findExtensionDot();
    if (dot == String::NoIndex)
        return String();
    return mPath.substring(dot + 1);
}

void FilePath::removeExtension() {
    uint64_t dot = findExtensionDot();
    if (dot != String::NoIndex)
        mPath = mPath.substring(0, dot);
}

FilePath FilePath::getFilePathWithoutExtension() const {
    FilePath result(*this);
    result.removeExtension();
    return result;
}

void FilePath::setToParent() {
    uint64_t slash = mPath.lastIndexOf(SEPARATOR);
    if (slash == String::NoIndex)
        mPath = String();
    else
        mPath = mPath.substring(0, slash);
}

FilePath FilePath::getParent() const {
    FilePath result(*this);
    result.setToParent();
    return result;
}

void FilePath::appendPath(String const& name) {
    if (name.isEmpty())
        return;
    StringBuilder builder(mPath);
    if (!isRoot())
        builder.append(SEPARATOR);
    builder.append(name);
    mPath = String(builder);
}

FilePath FilePath::getSubPath(String const& name) const {
    FilePath result(*this);
    result.appendPath(name);
    return result;
}

void FilePath::appendText(String const& text) {
    StringBuilder builder(mPath);
    builder.append(text);
    mPath = String(builder);
}

FilePath FilePath::operator+(String const& text) const {
    FilePath result(*this);
    result.appendText(text);
    return result;
}

std::vector<String> FilePath::getParts() const {
    std::vector<String> parts;
    getParts(parts);
    return parts;
}

void FilePath::getParts(std::vector<String>& parts) const {
    if (!isRoot())
        mPath.separate(parts, SEPARATOR);
}

} // namespace base::core
