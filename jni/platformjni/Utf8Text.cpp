#include "jni/platformjni/Utf8Text.h"

#include <algorithm>
#include <cstring>

namespace quenda_jni::platform {

namespace {

// ASCII only, on the signed byte value.
int upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
int lower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int characterClass(uint8_t c) {
    if (c >= 'A' && c <= 'Z')
        return 3;
    if (c >= 'a' && c <= 'z')
        return 2;
    if (c >= '0' && c <= '9')
        return 1;
    return 0;
}

void storeFirstBytes(std::string const& text, size_t length, uint8_t* forwards, uint8_t* reversed) {
    size_t have = std::min(length, text.size());
    for (size_t i = 0; i < have; ++i) {
        if (forwards)
            forwards[i] = static_cast<uint8_t>(text[i]);
        reversed[length - 1 - i] = static_cast<uint8_t>(text[i]);
    }
}

} // namespace

int compareUtf8(uint8_t const* a, int aLength, uint8_t const* b, int bLength) {
    int common = std::min(aLength, bLength);
    for (int i = 0; i < common; ++i)
        if (a[i] != b[i])
            return static_cast<int8_t>(a[i]) - static_cast<int8_t>(b[i]);
    return aLength - bLength;
}

int compareUtf8IgnoreCase(uint8_t const* a, int aLength, uint8_t const* b, int bLength) {
    int common = std::min(aLength, bLength);
    for (int i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        int x = upper(static_cast<int8_t>(a[i]));
        int y = upper(static_cast<int8_t>(b[i]));
        if (x != y)
            return lower(x) - lower(y);
    }
    return aLength - bLength;
}

SearchTerm::SearchTerm(std::string const& term, std::string const& caseForm1, std::string const& caseForm2)
    : mLength(std::min(term.size(), MAX_LENGTH)) {
    storeFirstBytes(term, mLength, nullptr, mTermReversed);
    storeFirstBytes(caseForm1, mLength, mForm1, mForm1Reversed);
    storeFirstBytes(caseForm2, mLength, mForm2, mForm2Reversed);
}

// The term's last byte is looked for first (memchr), then the rest is compared backwards.
bool SearchTerm::isContainedIn(uint8_t const* text, int textLength) const noexcept {
    size_t const n = mLength;
    if (n == 0 || textLength < 0 || static_cast<size_t>(textLength) < n)
        return false;
    uint8_t const last = mTermReversed[0];
    uint8_t const* end = text + textLength;
    for (uint8_t const* at = text + n - 1; at < end;) {
        at = static_cast<uint8_t const*>(std::memchr(at, last, static_cast<size_t>(end - at)));
        if (!at)
            return false;
        size_t j = 1;
        while (j < n && at[-static_cast<ptrdiff_t>(j)] == mTermReversed[j])
            ++j;
        if (j == n)
            return true;
        ++at;
    }
    return false;
}

bool SearchTerm::isContainedInIgnoreCase(uint8_t const* text, int textLength) const noexcept {
    size_t const n = mLength;
    if (n == 0 || textLength < 0 || static_cast<size_t>(textLength) < n)
        return false;
    for (size_t end = n - 1; end < static_cast<size_t>(textLength); ++end) {
        uint8_t const* at = text + end;
        size_t j = 0;
        while (j < n && (at[-static_cast<ptrdiff_t>(j)] == mForm1Reversed[j] || at[-static_cast<ptrdiff_t>(j)] == mForm2Reversed[j]))
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

bool SearchTerm::isContainedAsWordIn(uint8_t const* text, int textLength) const noexcept {
    size_t const n = mLength;
    if (n == 0 || textLength < 0 || static_cast<size_t>(textLength) < n)
        return false;
    int previous = -1;
    for (size_t s = 0; s + n <= static_cast<size_t>(textLength); ++s) {
        int current = characterClass(text[s]);
        bool wordStart = current != previous && !(current == 2 && previous == 3);
        previous = current;
        if (!wordStart)
            continue;
        size_t j = 0;
        while (j < n && (text[s + j] == mForm1[j] || text[s + j] == mForm2[j]))
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

} // namespace quenda_jni::platform
