#include "base/core/SharedResourceName.h"

#include "base/core/Base64.h"
#include "base/core/MD5.h"
#include "base/core/Process.h"
#include "base/core/StringBuilder.h"

#include <cstdlib>
#include <new>

namespace base::core {

namespace {

// The standard alphabet with '-' in place of '/', so that the name is also a valid file name.
constexpr char const SHARED_RESOURCE_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";

} // namespace

std::string getSharedResourceName(String const& name) {
    std::string text = String(StringBuilder(getUserName()) + "-" + name).getStdString();
    unsigned char digest[MD5::DIGEST_LENGTH];
    MD5 md5;
    md5.appendData(text.data(), text.size());
    md5.calculate(digest);

    int length = 0;
    char* code = base64Encode(digest, MD5::DIGEST_LENGTH, &length, SHARED_RESOURCE_ALPHABET);
    // The encoder has already said why; every caller needs a name, and there is no memory for one.
    if (code == nullptr)
        throw std::bad_alloc();
    std::string result = "/";
    result.append(code, static_cast<size_t>(length));
    std::free(code);
    return result;
}

} // namespace base::core
