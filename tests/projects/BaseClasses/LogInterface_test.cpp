#include <gtest/gtest.h>

#include <type_traits>

#include "LogInterface.h"
#include "zu_memory_logger.h"

namespace {

class Holder : public LogInterface {
public:
    zutl::Logger* logger() const { return mLogger; }
};

// A derived class that passes the logger on, as the pipeline does to its
// stages.
class Forwarding : public LogInterface {
public:
    void setLogger(zutl::Logger* logger) override
    {
        LogInterface::setLogger(logger);
        part.setLogger(logger);
    }
    Holder part;
};

// Only ever a base: nobody deletes through it, and it adds no destructor slot.
static_assert(!std::is_destructible<LogInterface>::value, "destructor must stay protected");
static_assert(!std::has_virtual_destructor<LogInterface>::value, "destructor must not be virtual");

TEST(LogInterface, LogsNothingUntilALoggerIsSetAndStopsWhenItIsCleared)
{
    zutest::MemoryLogger logger;
    Holder holder;
    EXPECT_EQ(nullptr, holder.logger());
    holder.log(zutl::LOG_ERR, "before");

    holder.setLogger(&logger);
    holder.log(zutl::LOG_INFO, "100% of %s");  // outside text is never a format

    holder.setLogger(nullptr);
    holder.log(zutl::LOG_ERR, "after");

    const std::vector<std::string> lines = logger.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("INFO 100% of %s\n", lines[0]);
}

TEST(LogInterface, SetLoggerThroughTheBaseReachesTheDerivedOverride)
{
    zutest::MemoryLogger logger;
    Forwarding forwarding;
    LogInterface& base = forwarding;
    base.setLogger(&logger);
    EXPECT_EQ(&logger, forwarding.part.logger());
    forwarding.part.log(zutl::LOG_WARN, "from the part");
    EXPECT_EQ(1u, logger.count("WARN from the part"));
}

}  // namespace
