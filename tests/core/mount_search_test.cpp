/*
 * Checks the pieces that look for a memory card among the mounts, above all that a look which
 * never answers cannot hold up the rest. BoundedLooks is given looks that answer, throw or block
 * on a Gate; waitUntil then returns one slot per look, once all have answered, the deadline passes
 * or a stop is requested. listedMounts reads a mount table given as text, while lookAtMount is run
 * on real folders.
 */
#include "platform/card/bounded_looks.h"
#include "platform/card/mount_search.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A look that does not answer until the test lets it, as a mount whose driver is stopped. The
// gate is shared, so that a look left behind outlives nothing it needs.
class Gate {
public:
    int wait() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->open; });
        return 0;
    }
    // The flag is set under the mutex and never reset, so a look that reaches wait() only after
    // this returns at once instead of missing the notification.
    void open() {
        const std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    // The lambda copies the Gate, which copies only the pointer to its state, so opening the
    // test's own Gate releases the look. It is mutable because wait() is not const.
    std::function<int()> look() {
        return [gate = *this]() mutable { return gate.wait(); };
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs the wait on a thread of its own, so that a wait that never ends fails the test instead
// of holding it.
template <typename Wait> auto endsWithin(std::chrono::seconds failureLimit, Wait wait) {
    auto result = std::make_shared<std::promise<decltype(wait())>>();
    auto answer = result->get_future();
    // Detached, because a join would block for as long as the wait does. The thread therefore owns
    // the promise and a copy of the wait, not references to this frame.
    std::thread([result, wait] { result->set_value(wait()); }).detach();
    EXPECT_EQ(answer.wait_for(failureLimit), std::future_status::ready) << "the wait never ended";
    return answer.get();
}

// A slot stays empty both for a look still blocked at the deadline and for one that threw. The
// slots keep the order of the starts, so 1 and 3 stay at indexes 0 and 2.
TEST(BoundedLooks, ALookThatNeverAnswersIsLeftOutAtTheDeadline) {
    Gate stopped;
    auto looks = std::make_shared<BoundedLooks<int>>();
    looks->start([] { return 1; });
    looks->start(stopped.look());
    looks->start([] { return 3; });
    looks->start([]() -> int { throw std::runtime_error("no such folder"); });
    const auto deadline = Clock::now() + 200ms;
    const auto answers = endsWithin(60s, [looks, deadline] { return looks->waitUntil(deadline); });
    EXPECT_GE(Clock::now(), deadline) << "a look was given up on before its time";
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], std::nullopt);
    EXPECT_EQ(answers[2], 3);
    EXPECT_EQ(answers[3], std::nullopt);
    stopped.open();
}

TEST(BoundedLooks, LooksThatAllAnswerEndTheWaitAtOnce) {
    BoundedLooks<int> looks;
    for (int i = 0; i < 8; ++i)
        looks.start([i] { return i; });
    // A wait that lasted to its deadline would hold this test for an hour.
    const auto answers = looks.waitUntil(Clock::now() + 1h);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(answers[static_cast<std::size_t>(i)], i);
}

TEST(BoundedLooks, AStopEndsTheWaitAtOnce) {
    Gate stopped;
    auto looks = std::make_shared<BoundedLooks<int>>();
    looks->start(stopped.look());
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [looks, token = stop.get_token()] {
        return looks->waitUntil(Clock::now() + 1h, token);
    });
    // The other thread may or may not have entered waitUntil by now; the wait has to end either
    // way.
    stop.request_stop();
    ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready) << "the stop was not heard";
    EXPECT_EQ(waiting.get().front(), std::nullopt);
    // Asked for before the wait, too.
    const auto again = endsWithin(60s, [looks, token = stop.get_token()] {
        return looks->waitUntil(Clock::now() + 1h, token);
    });
    EXPECT_EQ(again.front(), std::nullopt);
    stopped.open();
}

// A thread held by a driver that does not answer cannot be ended; the program ends all the same.
TEST(BoundedLooksDeathTest, ALookLeftBehindDoesNotHoldTheProgramsEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Leaving the inner scope destroys the looks while one is still blocked, so a destructor that
    // joined its thread would never let the child reach the exit with code 7.
    EXPECT_EXIT(
        {
            {
                Gate never;
                BoundedLooks<int> looks;
                looks.start(never.look());
                looks.waitUntil(Clock::now() + 50ms);
            }
            std::exit(7);
        },
        testing::ExitedWithCode(7), "");
}

// The file system type is found after the lone dash, not at a fixed column: one optional field
// precedes the dash for the root, two for the card and none for the last full line. The octal \040
// becomes a space, and the cut line is skipped.
TEST(ListedMounts, ComeFromTheMountTableAloneWithTheirEscapesUndone) {
    std::istringstream table(
        "22 1 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
        "29 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
        "40 29 0:35 / /run/user/1000/doc rw,nosuid shared:20 - fuse.portal portal rw\n"
        "41 29 8:17 / /media/me/MY\\040CARD ro,nosuid,nodev master:7 shared:9 - vfat "
        "/dev/no-such-card ro\n"
        "42 29 0:40 / /net rw shared:11 - autofs systemd-1 rw\n"
        "43 29 0:41 / /tmp/stopped rw,nosuid - fuse.fusefat /tmp/card.img rw\n"
        "a line cut short\n");
    const std::vector<Volume> mounts = listedMounts(table);
    std::vector<std::string> places;
    for (const Volume& mount : mounts)
        places.push_back(mount.mountPoint.string());
    EXPECT_EQ(places, (std::vector<std::string>{"/", "/run/user/1000/doc", "/media/me/MY CARD",
                                                "/tmp/stopped"}))
        << "the kernel's own file systems and an automounter's are never asked";
    EXPECT_EQ(mounts[2].label, "MY CARD");
    EXPECT_TRUE(mounts[2].readOnly);
    EXPECT_FALSE(mounts[3].readOnly);
    EXPECT_EQ(mounts[3].label, "stopped") << "a file system without a label is named by its folder";
    EXPECT_EQ(mounts[3].bytes, 0u) << "sizes wait for a look";
}

// The folders are made in lower case, so on a case-sensitive file system phoneCard is true only if
// the names are matched without regard to case.
TEST(LookAtMount, SeesTheCameraFolderAndSizesOnlyAFileSystemsOwnRoot) {
    TempFolder root;
    const auto card = root.path() / "card";
    std::filesystem::create_directories(card / "dcim" / "100kkc24");
    const MountLook look = lookAtMount(card);
    EXPECT_TRUE(look.exists);
    EXPECT_TRUE(look.phoneCard);
    EXPECT_EQ(look.bytes, 0u) << "a folder's size would be its whole disk's";
    EXPECT_TRUE(sameFolder(look, lookAtMount(root.path() / "card" / "dcim" / "..")));
    EXPECT_FALSE(sameFolder(look, lookAtMount(root.path())));

    const MountLook top = lookAtMount("/");
    EXPECT_TRUE(top.exists);
    EXPECT_GT(top.bytes, 0u);
    const MountLook gone = lookAtMount(root.path() / "gone");
    EXPECT_FALSE(gone.exists);
    // A folder that does not exist equals nothing, not even itself, so two failed looks never pass
    // for the same folder.
    EXPECT_FALSE(sameFolder(gone, gone));
}

} // namespace
