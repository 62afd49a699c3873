// The document's file is closed however its stream ends: with the stream,
// or, when Xerces drops a stream it never came to own, when the call ends.
#include <gtest/gtest.h>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <filesystem>
#include <string>

#include "OpenFiles.h"
#include "mwxmlvalidator/BudgetMemoryManager.h"
#include "mwxmlvalidator/LocalFile.h"

namespace {

using zv::test::OpenFiles;

TEST(OpenFiles, AStreamIsClosedWithItselfOrWithTheCallWhateverComesFirst) {
    xercesc::XMLPlatformUtils::Initialize();
    const std::string xml = std::string(ZV_TEST_DATA) + "/mwxmlvalidator/valid.xml";
    const std::size_t before = OpenFiles();
    {
        mwxv::BudgetMemoryManager memory;  // frees the dropped stream's memory
        {
            mwxv::OpenFiles files;
            mwxv::FileInputSource source(xml, nullptr, &memory, &files);
            xercesc::BinInputStream* kept = source.makeStream();
            xercesc::BinInputStream* dropped = source.makeStream();
            ASSERT_NE(kept, nullptr);
            ASSERT_NE(dropped, nullptr);
            EXPECT_EQ(OpenFiles(), before + 2);
            delete kept;
            EXPECT_EQ(OpenFiles(), before + 1);
        }
        EXPECT_EQ(OpenFiles(), before);
    }
    xercesc::XMLPlatformUtils::Terminate();
}

}  // namespace
