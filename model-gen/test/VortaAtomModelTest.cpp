// The vorta atom's generated half: its members in wire order with their flags, and the two reports to the
// application as the client's reduction buffer queues them.
#include "model-gen/mavro_common_atoms/VortaAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mvr::common_atoms::VortaAtom;
using mvr::common_atoms::VortaAtomClass;

} // namespace

// Pins the class definition first, then the behaviour of a lone atom built from it.
TEST(VortaAtomClasses, MembersComeInWireOrderTransientWithTheirDefaults) {
    modeltest::registeredModel();
    VortaAtomClass* definition = VortaAtomClass::getInstance();
    // The whole list is compared, so an id that is added, dropped or moved fails here. The last
    // two, 10395 and 10396, are the started and finished operations, as the next test shows.
    EXPECT_EQ(modeltest::memberIds(definition), atomtest::atomWith({6314, 10104, 10393, 10395, 10396}));
    auto atom = modeltest::withDefaults<VortaAtom>(definition);
    EXPECT_EQ(atom->getCompilerCacheEntryPath(), base::core::String(""));
    EXPECT_FALSE(atom->getReadyForEngine());
    EXPECT_FALSE(atom->getIsCompilingOnEngine());
    // Reducibility is the one flag that differs between the members, so it gets a column; the
    // other two flags are checked alike for each row.
    struct Case {
        pindra::core::AttributeDefinition* member;
        bool reducible;
    } const cases[] = {
        {definition->getCompilerCacheEntryPathAttributeDefinition(), false},
        {definition->getReadyForEngineAttributeDefinition(), false},
        {definition->getIsCompilingOnEngineAttributeDefinition(), true},
    };
    for (Case const& c : cases) {
        // EXPECT failures don't stop the loop, so the trace puts the member's name beside a
        // failure to tell the rows apart.
        SCOPED_TRACE(modeltest::text(c.member->getName()));
        EXPECT_TRUE(c.member->isTransient());
        EXPECT_FALSE(c.member->isObservable());
        EXPECT_EQ(c.member->canChangesBeReduced(), c.reducible);
    }
    // The next test rests on this flag: without it, two finished reports would not be allowed to
    // merge.
    EXPECT_TRUE(definition->getStartedCompilingOnEngineOperationDefinition()->canBeReduced());
    EXPECT_TRUE(definition->getFinishedCompilingOnEngineOperationDefinition()->canBeReduced());

    // Without a node the flag is only stored, and an equal path changes nothing.
    atom->doSetReadyForEngine(true);
    EXPECT_TRUE(atom->getReadyForEngine());
    atom->doSetCompilerCacheEntryPath(base::core::String("/x"));
    atom->doSetCompilerCacheEntryPath(base::core::String("/x"));
    EXPECT_EQ(atom->getCompilerCacheEntryPath(), base::core::String("/x"));
}

// Three calls go in and two entries come out. Reduction joins calls of the same operation only, so
// the started report stays in front and the second finished report replaces the arguments of the
// first.
TEST(VortaAtomClasses, TwoFinishedReportsThatMeetInTheBufferLeaveTheLaterArguments) {
    auto atom = modeltest::withDefaults<VortaAtom>(VortaAtomClass::getInstance(), 7);
    // All the calls are made inside one callback, so they are queued together before the result is
    // described.
    std::vector<std::string> sent = documenttest::sentBy(
        atom.get(),
        [&](pindra::client::Client*) {
            atom->startedCompilingOnEngine();
            atom->finishedCompilingOnEngine(false, base::core::String("first"));
            atom->finishedCompilingOnEngine(true, base::core::String("later"));
        },
        documenttest::describeInvocations);
    // An entry is the operation's id followed by its arguments, parted by spaces. Started has no
    // arguments and leaves a bare "10395"; "false first" is gone.
    EXPECT_EQ(sent, (std::vector<std::string>{"10395", "10396 true later"}));
}
