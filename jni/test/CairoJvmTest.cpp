// cairojni and freetypejni loaded by a real JVM: one run of the cairo probe, whose results each test
// reads.
#include "jni/test/JvmTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace jni_test {
namespace {

using ::testing::HasSubstr;

class CairoJvm : public testing::Test {
protected:
    static void SetUpTestSuite() {
        JavaProcess java("quenda.test.CairoProbe", {});
        results = new std::map<std::string, std::string>;
        while (std::optional<std::string> line = java.readLine()) {
            size_t space = line->find(' ');
            (*results)[line->substr(0, space)] = space == std::string::npos ? "" : line->substr(space + 1);
        }
        java.finish();
        errors = new std::string(java.errorOutput());
    }
    static void TearDownTestSuite() {
        delete results;
        delete errors;
    }

    static std::string result(std::string const& check) {
        EXPECT_TRUE(results->count("done")) << *errors;
        auto found = results->find(check);
        return found == results->end() ? "(missing)" : found->second;
    }

    // A check that reports "ours | reference": both sides equal.
    static void expectBothSidesEqual(std::string const& check) {
        std::string both = result(check);
        size_t bar = both.find(" | ");
        ASSERT_NE(bar, std::string::npos) << check << ": " << both;
        EXPECT_EQ(both.substr(0, bar), both.substr(bar + 3)) << check;
    }

    static inline std::map<std::string, std::string>* results = nullptr;
    static inline std::string* errors = nullptr;
};

TEST_F(CairoJvm, SurfacesAndPathsAnswerAsCairoDoes) {
    EXPECT_EQ(result("strideForWidth"), "40");
    EXPECT_EQ(result("fillExtents"), "10.0 20.0 30.0 40.0");
    EXPECT_EQ(result("surfacePosition"), "6.0 9.0");
    EXPECT_EQ(result("svgWidth"), "0");
}

TEST_F(CairoJvm, AContextWithAScaledFontMeasuresAsTheFontAndReportsItsClip) {
    expectBothSidesEqual("contextTextExtents");
    expectBothSidesEqual("contextFontExtents");
    // Clip extents are whole pixels of the image.
    EXPECT_EQ(result("clipBounds"), "5.0 6.0 21.0 11.0 | 5.0 6.0 21.0 11.0");
}

TEST_F(CairoJvm, CairoErrorsBecomeCairoExceptionsWithCairosText) {
    EXPECT_EQ(result("tooSmallStride"), "invalid value for stride");
    EXPECT_EQ(result("negativeDash"), "invalid value for a dash setting");
}

TEST_F(CairoJvm, FontsLoadFromFilesAndDataThatOutliveTheArray) {
    EXPECT_EQ(result("missingFontFile"), "0");
    EXPECT_EQ(result("garbageFontData"), "0");
    EXPECT_EQ(result("fontFromPath"), "true");
    expectBothSidesEqual("dataFaceAfterCollection");
    expectBothSidesEqual("textExtentsFromData");
    EXPECT_EQ(result("extentsRatio"), "12000 12000 12000");
    // Only the load from data speaks; the missing file is silent.
    EXPECT_EQ(*errors, "Could not create font face from data.\n");
}

TEST_F(CairoJvm, SubPixelTextWithNoAlphaChangesNothingAndLoneSurrogatesDrawTheReplacement) {
    EXPECT_EQ(result("transparentTextChanges"), "0");
    EXPECT_EQ(result("opaqueTextChanges"), "true");
    EXPECT_EQ(result("loneSurrogateDrawsReplacement"), "true");
    expectBothSidesEqual("loneSurrogateExtents");
}

} // namespace
} // namespace jni_test
