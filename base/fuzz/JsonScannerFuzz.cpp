// libFuzzer target: arbitrary bytes through the JSON scanner. The first byte picks the stream's encoding,
// the tab size and where to look ahead; the rest is the text. Bad text must end in a scanner exception,
// a NumberFormatException or a decoding error and nothing else. Besides that: every token moves forward,
// the scan ends on one end-of-stream token within one token per code point, a restore replays the very
// tokens read after its mark, and every string value read survives the writer and the scanner again.
// A crash, a sanitizer report, any other exception (uncaught, it ends the run) or a trap is a finding.
#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/JSONScanner.h"
#include "base/core/JSONUtilities.h"
#include "base/core/String.h"
#include "base/core/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using base::json_scanner::JSONScanner;
using base::json_scanner::JSONUtilities;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool isEOS(JSONScanner::Token const* token) {
    return dynamic_cast<JSONScanner::EOSToken const*>(token) != nullptr;
}

String scanStringValue(String const& json) {
    SmartPtr<JSONScanner> scanner = JSONScanner::create(json);
    SmartPtr<JSONScanner::StringLiteralToken> literal(
        dynamic_cast<JSONScanner::StringLiteralToken*>(scanner->getToken()));
    require(literal != nullptr);
    scanner->readToken();
    require(isEOS(scanner->getToken()));
    return literal->getValue();
}

// With escapes, surrogate code points pair up on reading and code points beyond Unicode are replaced, so
// only the raw form must give back every value.
bool escapesRoundTrip(String const& value) {
    for (uint64_t i = 0; i < value.getLength(); ++i) {
        uint32_t c = value.getCharAt(i).getValue();
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
    }
    return true;
}

void checkStringValue(JSONScanner::Token const* token) {
    auto* literal = dynamic_cast<JSONScanner::StringLiteralToken const*>(token);
    if (!literal)
        return;
    String value = literal->getValue();
    require(scanStringValue(JSONUtilities::asJSONString(value, false)) == value);
    if (escapesRoundTrip(value))
        require(scanStringValue(JSONUtilities::asJSONString(value, true)) == value);
}

void scan(base::core::InputStream* stream, int tabSize, size_t lookAheadAt, size_t maxTokens) {
    SmartPtr<JSONScanner> scanner(new JSONScanner);
    scanner->setTabSize(tabSize);
    scanner->init(stream);
    int32_t lastOffset = 0;
    for (size_t count = 0;; ++count) {
        require(count <= maxTokens);
        JSONScanner::Token* token = scanner->getToken();
        require(token != nullptr);
        require(token->getStartLocation().getOffset() >= lastOffset);
        require(token->getEndLocation().getOffset() >= token->getStartLocation().getOffset());
        require(token->getStartLocation().getLine() >= 1 && token->getStartLocation().getColumn() >= 1);
        lastOffset = token->getStartLocation().getOffset();
        checkStringValue(token);
        if (isEOS(token))
            break;
        if (count == lookAheadAt) {
            // Look three tokens ahead, come back, and the same token objects must come again.
            scanner->mark();
            std::vector<SmartPtr<JSONScanner::Token>> ahead{SmartPtr<JSONScanner::Token>(token)};
            try {
                for (int i = 0; i < 3; ++i) {
                    scanner->readToken();
                    ahead.emplace_back(scanner->getToken());
                }
            } catch (...) {
                scanner->unmark();
                throw;
            }
            scanner->restore();
            require(!scanner->isMarked());
            require(scanner->getToken() == ahead[0].get());
            for (size_t i = 1; i < ahead.size(); ++i) {
                scanner->readToken();
                require(scanner->getToken() == ahead[i].get());
                checkStringValue(ahead[i].get());
            }
            // Continue from the last replayed token; the loop's bookkeeping sees it next.
            count += ahead.size() - 1;
            lastOffset = scanner->getToken()->getStartLocation().getOffset();
            if (isEOS(scanner->getToken()))
                break;
        }
        scanner->readToken();
    }
    // At the end the scanner stays at the end.
    scanner->readToken();
    require(isEOS(scanner->getToken()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0)
        return 0;
    uint8_t control = data[0];
    base::core::TextEncoding const* encodings[] = {
        base::core::TextEncoding::getUTF8(), base::core::TextEncoding::getUTF8(),
        base::core::TextEncoding::getUTF16BE(), base::core::TextEncoding::getLatin1()};
    base::core::TextEncoding const* encoding = encodings[control & 3];
    int tabSize = 1 + ((control >> 2) & 7);
    size_t lookAheadAt = control >> 5;
    SmartPtr<base::core::InputStream> stream(new base::core::MemoryInputStream(data + 1, size - 1, encoding));
    try {
        // Every token but the last takes at least one code point, and a code point at least one byte.
        scan(stream.get(), tabSize, lookAheadAt, size + 1);
    } catch (JSONScanner::Exception const&) {
    } catch (base::core::NumberFormatException const&) {
    } catch (base::core::TextDecodingException const&) {
    }
    return 0;
}
