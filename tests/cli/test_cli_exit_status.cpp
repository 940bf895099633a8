// Each kind of core failure ends korvalix-cli with the status its help and
// man page document for it.

#include "cli/exit_status.h"

#include <gtest/gtest.h>

namespace korvalix::cli {
namespace {

TEST(CliExitStatus, EachFailureKindHasItsDocumentedStatus)
{
    const struct {
        Failure kind;
        int status;
    } cases[] = {
        {Failure::None, 0},        {Failure::NoInput, 66}, {Failure::BadData, 65},     {Failure::CannotWrite, 73},
        {Failure::LinkFailed, 69}, {Failure::Busy, 75},    {Failure::Unavailable, 69},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExitStatusFor(c.kind), c.status) << int(c.kind);
}

}  // namespace
}  // namespace korvalix::cli
