// The status of several files is the worst of theirs: no verdict over a file
// that breaks its schema, over one the checks beyond the schema refuse, over
// a valid one.
#include <gtest/gtest.h>

#include "FileCheck.h"

namespace {

using namespace zv::batch;

TEST(WorseStatus, RanksNoVerdictThenInvalidThenRefusedThenValid) {
    const int order[] = {kValid, kRefused, kInvalid, kNoVerdict};
    for (int better = 0; better < 4; ++better)
        for (int worse = better; worse < 4; ++worse) {
            SCOPED_TRACE(std::to_string(order[better]) + " against " + std::to_string(order[worse]));
            EXPECT_EQ(WorseStatus(order[better], order[worse]), order[worse]);
            EXPECT_EQ(WorseStatus(order[worse], order[better]), order[worse]);
        }
}

}  // namespace
