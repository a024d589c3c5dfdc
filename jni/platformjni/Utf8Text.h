// Byte-wise comparison of UTF-8 texts and the search terms of the application's filters. Any thread;
// a SearchTerm is immutable after creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quenda_jni::platform {

// The first differing byte decides, as signed 8-bit values (bytes from 0x80 order before ASCII); else
// the difference of the lengths.
int compareUtf8(uint8_t const* a, int aLength, uint8_t const* b, int bLength);
// The same, but bytes whose ASCII upper-case forms are equal count as equal.
int compareUtf8IgnoreCase(uint8_t const* a, int aLength, uint8_t const* b, int bLength);

class SearchTerm {
public:
    static constexpr size_t MAX_LENGTH = 1024;

    // The term and its two case forms as UTF-8; the term's byte length (cut to MAX_LENGTH) is the length
    // of every search. A term of zero bytes finds nothing.
    SearchTerm(std::string const& term, std::string const& caseForm1, std::string const& caseForm2);

    size_t getLength() const noexcept { return mLength; }

    bool isContainedIn(uint8_t const* text, int textLength) const noexcept;
    bool isContainedInIgnoreCase(uint8_t const* text, int textLength) const noexcept;
    // Like isContainedInIgnoreCase, but only at a word start: a change of character class (upper-case,
    // lower-case, digit, other), except a lower-case letter after an upper-case one.
    bool isContainedAsWordIn(uint8_t const* text, int textLength) const noexcept;

private:
    size_t mLength;
    uint8_t mTermReversed[MAX_LENGTH] = {};
    uint8_t mForm1Reversed[MAX_LENGTH] = {};
    uint8_t mForm2Reversed[MAX_LENGTH] = {};
    uint8_t mForm1[MAX_LENGTH] = {};
    uint8_t mForm2[MAX_LENGTH] = {};
};

} // namespace quenda_jni::platform
