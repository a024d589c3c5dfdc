// Every seed of the client decoder's fuzz target still reads as the messages it was made from (the
// stand-in application's packer wrote them; our decoder reads them), and every finding kept there as the
// messages it held.
#include "base/core/Exception.h"
#include "pindra/client/test/ClientTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace clienttest;

namespace {

struct SeedCase {
    char const* name;
    std::vector<std::string> classes; // of the messages, in order
};

// Names the case in the test listing.
inline void PrintTo(SeedCase const& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> decodeAll(std::vector<unsigned char> const& bytes) {
    SmartPtr<base::core::MemoryInputStream> stream(new base::core::MemoryInputStream(bytes.data(), bytes.size()));
    SmartPtr<pindra::core::CompactBinaryObjectInput> input(new pindra::core::CompactBinaryObjectInput(
        stream.get(), pindra::protocol::ProtocolModel::getInstance(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES));
    std::vector<std::string> classes;
    while (!stream->isEndOfStream()) {
        SmartPtr<pindra::core::ModelObject> message;
        try {
            message = pindra::protocol::ProtocolModel::getInstance()->readObject(
                input.get(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        } catch (base::core::Exception const&) {
            // Where a finding's bytes stop making a message, the response thread sees a broken connection.
            classes.push_back("(broken)");
            break;
        }
        classes.push_back(message->getDefinition()->getName().getStdString());
    }
    return classes;
}

class SeedTest : public ::testing::TestWithParam<SeedCase> {};

} // namespace

TEST_P(SeedTest, ReadsAsItsMessages) {
    std::ifstream file(repositoryRoot() + "/pindra/client/fuzz/corpus/" + GetParam().name, std::ios::binary);
    ASSERT_TRUE(file.good()) << GetParam().name;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(decodeAll(bytes), GetParam().classes);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, SeedTest,
    ::testing::Values(
        SeedCase{"int32-change", {"int32_value_change_request"}},
        SeedCase{"unknown-object", {"int32_value_change_request"}},
        SeedCase{"unknown-member", {"int32_value_change_request"}},
        SeedCase{"bool-and-string", {"bool_value_change_request", "string_value_change_request"}},
        SeedCase{"double-on-int32", {"double_value_change_request"}},
        SeedCase{"composite", {"composite_request"}},
        SeedCase{"users", {"user_added_event", "user_removed_event", "user_removed_event"}},
        SeedCase{"answers", {"error_value", "void_protocol_value", "double_protocol_value"}},
        SeedCase{"enum-change", {"enum_value_change_request"}},
        SeedCase{"sync-change", {"sync_int64_value_change_request"}},
        // A finding: the clear of a list that cannot be edited, then bytes that are no message.
        SeedCase{"remove-all-of-fixed-items", {"remove_all_items_change_request", "(broken)"}}),
    [](::testing::TestParamInfo<SeedCase> const& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// Also a seed added later without an entry above.
TEST(SeedDirectoryTest, EverySeedReadsAsAtLeastOneMessage) {
    pindra::protocol::ProtocolModel::getInstance();
    int seeds = 0;
    for (auto const& entry : std::filesystem::directory_iterator(repositoryRoot() + "/pindra/client/fuzz/corpus")) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(decodeAll(bytes).empty()) << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 10);
}
