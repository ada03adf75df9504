/*
 * Checks that a lock on a folder has one holder at a time, for as long as the holding object
 * lives. The tests build locks on temporary config folders and read the state each one got: held,
 * heldElsewhere, or unavailable with an error text.
 */
#include "platform/runtime/InstanceLock.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using platform::InstanceLock;

namespace {

TEST(InstanceLockTest, OneHolderPerFolderUntilItEnds)
{
    testsupport::ScopedConfigDir config;
    const QString folder = config.path() + "/settings";
    auto first = std::make_unique<InstanceLock>(folder);
    EXPECT_EQ(first->state(), InstanceLock::State::held);
    // The mask 0x0077 selects Qt's group and other bits, so 0 means that neither has any access.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "a folder made for the lock is the user's only";
    EXPECT_EQ(QFileInfo(first->filePath()).permissions() & 0x0077, 0);

    // The lock belongs to one open file, so a second taker in this process stands for another process.
    EXPECT_EQ(InstanceLock(folder).state(), InstanceLock::State::heldElsewhere);
    EXPECT_EQ(InstanceLock(config.path() + "/other settings").state(), InstanceLock::State::held);

    first.reset();
    EXPECT_EQ(InstanceLock(folder).state(), InstanceLock::State::held);
}

TEST(InstanceLockTest, DeletingTheLockFileDoesNotEndTheLock)
{
    testsupport::ScopedConfigDir config;
    const InstanceLock first(config.path());
    ASSERT_EQ(first.state(), InstanceLock::State::held);

    // This removes the name while first still lives; a taker that merely locked a fresh file at
    // that path would report held.
    ASSERT_TRUE(QFile::remove(first.filePath()));

    EXPECT_EQ(InstanceLock(config.path()).state(), InstanceLock::State::heldElsewhere);
}

TEST(InstanceLockTest, AFolderThatCannotBeMadeLeavesTheLockUnavailable)
{
    testsupport::ScopedConfigDir config;
    QFile blocker(config.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The parent is a regular file, so the folder cannot be created whatever rights the process
    // has.
    const InstanceLock lock(config.path() + "/blocker/settings");
    EXPECT_EQ(lock.state(), InstanceLock::State::unavailable);
    EXPECT_FALSE(lock.error().isEmpty());
}

} // namespace
