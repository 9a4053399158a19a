#include "imaging/io/CodecLibrary.h"

#include "platform/vcl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace imaging;

namespace {

// The message of the EInvalidGraphic that F throws, or "" when it throws none.
template <typename F> std::string CodecLibraryMessage(F&& f) {
    try {
        f();
    } catch (const vcl::EInvalidGraphic& e) {
        return e.Message();
    }
    return std::string();
}

} // namespace

// A format whose library is missing, or lacks a function, fails with an error that names the format and
// the library instead of crashing at the first call.
TEST(CodecLibrary, MissingLibraryOrFunctionNamesTheFormat) {
    const std::string missing =
        CodecLibraryMessage([] { TCodecLibrary("PNG", "libloomwick-no-such-library.so.16"); });
    EXPECT_NE(missing.find("PNG images cannot be read or written"), std::string::npos) << missing;
    EXPECT_NE(missing.find("libloomwick-no-such-library.so.16 is not available"), std::string::npos)
        << missing;

    const std::string lacking = CodecLibraryMessage([] {
        const TCodecLibrary library("JPEG 2000", "libc.so.6");
        library.Function("opj_no_such_function");
    });
    EXPECT_NE(lacking.find("JPEG 2000 images cannot be read or written: libc.so.6"), std::string::npos)
        << lacking;
    EXPECT_NE(lacking.find("opj_no_such_function"), std::string::npos) << lacking;
}

TEST(CodecLibrary, BindsFunctionsOfAnOpenedLibrary) {
    const TCodecLibrary library("test", "libc.so.6");
    decltype(&::strlen) length = nullptr;
    library.Bind(length, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
}
