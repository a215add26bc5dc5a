/*
 * Exercises the layer below the data file: opening, queued and direct reads and writes, and the
 * mutex and linked list classes. Opening needs the fixture's zFileSystem, and through it the
 * shared window class. A queued read or write is served and taken off the queue before the call
 * returns, also when it fails, and a read can then post a message to a target window, which
 * Listener records once pump runs. The mutex and list tests need no files and so run without the
 * fixture.
 */
#include "system/file_core.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files_test_support.h"
#include "system/file.h"
#include "system/path.h"

namespace {

using files_test::system_text;

// The core is abstract; tests open it through this.
class CoreFile : public zFileCore {
public:
    using zFileCore::zFileCore;
};

// Records the messages that reach it.
class Listener : public zWindowCore {
public:
    Listener() : zWindowCore(zString("listener"), 0, 0, 0, 0, 10, 10) {}
    // The code is recorded and the callback run before the base class handles the message, so a
    // test sees the state at the moment of delivery and normal window handling still follows.
    int dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                         vxp::LResult& result) override {
        seen.push_back(code);
        if (on_message) on_message(code);
        return zWindowCore::dispatch_message(code, wparam, lparam, result);
    }
    std::vector<std::uint32_t> seen;
    // May stay empty; it is tested before the call because calling an empty std::function throws.
    std::function<void(std::uint32_t)> on_message;
};

// Peeking does not wait, so the loop ends when the queue is empty. Messages must be removed as
// they are peeked, or the first one would come back forever.
void pump() {
    vxp::Message message;
    while (vxp::peek_message(message, vxp::null_window, 0, 0, vxp::pm::remove))
        vxp::dispatch_message(message);
}

class FileCoreTest : public files_test::FileSystemFixture {
protected:
    std::unique_ptr<CoreFile> open(const std::string& name, zFileSettings settings = {}) {
        return std::make_unique<CoreFile>(zString(path(name).c_str()), settings, zFileAttributes());
    }
};

TEST_F(FileCoreTest, CreatingOpenMakesMissingDirectoriesAndTheFile) {
    auto file = open("x/y/z/new.bin");
    EXPECT_TRUE(vxp::fs::is_directory(path("x/y/z")));
    EXPECT_TRUE(exists("x/y/z/new.bin"));
    EXPECT_EQ(file->get_size(), 0u);
    EXPECT_STREQ(file->get_file_name().c_str(), path("x/y/z/new.bin").c_str());
}

TEST_F(FileCoreTest, BackslashesInTheNameAreSeparators) {
    // The name mixes both separators. A backslash is an ordinary character in names on this
    // platform, so without conversion a single file called "a\b\c.bin" would appear in the
    // directory.
    std::string name = path("a") + "\\b\\c.bin";
    CoreFile file(zString(name.c_str()), zFileSettings(), zFileAttributes());
    EXPECT_TRUE(exists("a/b/c.bin"));
}

TEST_F(FileCoreTest, ReadOnlyOrExistingOnlyOpenOfAMissingFileCreatesNothing) {
    // A missing file is created when writing is allowed and the open mode is 0. The cases break
    // the first condition, then the second, then both.
    struct Case {
        zFileSettings settings;
    } cases[] = {{zFileSettings(1, 0, 0)}, {zFileSettings(1, 1, 2)}, {zFileSettings(1, 0, 2)}};
    for (const Case& c : cases) {
        std::string name = path("missing_dir/f.bin");
        EXPECT_EQ(VX_SIMPLE_EX_TEXT(open("missing_dir/f.bin", c.settings)),
                  system_text("zFileCore::direct_open(" + name + ") ", ENOENT));
        // The parent directory must not be made either, so a refused open leaves no trace.
        EXPECT_FALSE(exists("missing_dir"));
    }
}

TEST_F(FileCoreTest, ReadsWritesAndGrows) {
    put("f.bin", std::string(40, 'a'));
    auto file = open("f.bin");
    EXPECT_EQ(file->get_size(), 40u);
    std::string fifty(50, 'b');
    // The arguments are buffer, length and offset. Writing 50 bytes at 100 into a 40-byte file
    // extends it to 150 and leaves a gap from 40 to 99 that reads as zeros.
    file->write(fifty.data(), 50, 100, nullptr, 0);
    EXPECT_EQ(file->get_size(), 150u);
    char buffer[10];
    // The range 95 to 104 straddles the end of the gap: five zeros, then five of the new bytes.
    file->read(buffer, 10, 95, nullptr, 0);
    EXPECT_EQ(std::string(buffer, 10), std::string(5, '\0') + "bbbbb");
    EXPECT_EQ(file->get_size(), 150u);  // reading never changes it
    file->write_at("zz", 2, 0);
    // direct_read takes no offset and reads from the current position, so the seek has to come
    // first.
    file->seek(0);
    file->direct_read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "zza");
    EXPECT_EQ(file->queued_requests(), 0u);
    // The file is closed before its bytes are inspected from outside.
    file.reset();
    EXPECT_EQ(get("f.bin").size(), 150u);
}

TEST_F(FileCoreTest, ReadPastTheEndFailsAndLeavesTheQueueServed) {
    put("f.bin", "0123456789");
    auto file = open("f.bin");
    char buffer[16];
    // Bytes 8 to 12 are asked of a 10-byte file. The request fails as a whole instead of returning
    // the two bytes that exist.
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(file->read(buffer, 5, 8, nullptr, 0)),
              system_text("zFileCore::direct_read", EIO));
    // The failed request is gone and the lock given back: the next one is served.
    EXPECT_EQ(file->queued_requests(), 0u);
    file->read(buffer, 2, 8, nullptr, 0);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(file->seek(-1)), system_text("zFileCore::seek", EINVAL));
}

TEST_F(FileCoreTest, FailedWriteRequestIsPoppedToo) {
    auto file = open("f.bin");
    // Armed after the open so that it strikes the write request. It works once: the second write
    // below succeeds without disarming it.
    vxp::fs::inject_failure(vxp::fs::FailPoint::write);
    char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(file->write(bytes, 4, 0, nullptr, 0)),
              system_text("zFileCore::direct_write", EIO));
    EXPECT_EQ(file->queued_requests(), 0u);
    file->write(bytes, 4, 0, nullptr, 0);
    EXPECT_EQ(get("f.bin"), std::string(bytes, 4));
}

TEST_F(FileCoreTest, NamesAtAndOverTheLengthLimit) {
    // One character is taken off for the slash between directory and name. The directory has 20
    // characters, so the last component has 239 and stays below the usual 255-byte limit for a
    // single name.
    std::string at = path(std::string(z_max_file_name - dir_.size() - 1, 'n'));
    ASSERT_EQ(at.size(), 260u);
    CoreFile file(zString(at.c_str()), zFileSettings(), zFileAttributes());
    EXPECT_TRUE(vxp::fs::exists(at));
    std::string over = at + "x";
    try {
        // At 261 characters the last component is still an acceptable length, so the refusal comes
        // from the limit on the whole name.
        CoreFile too_long(zString(over.c_str()), zFileSettings(), zFileAttributes());
        ADD_FAILURE() << "opened a 261-character name";
    } catch (const zFileEx& e) {
        EXPECT_EQ(e.get_code(), 1);
        EXPECT_STREQ(e.get_text().c_str(), "File name is too long. 36");
    }
    EXPECT_FALSE(vxp::fs::exists(over));
}

TEST_F(FileCoreTest, OpeningWithoutTheFileSystemFails) {
    delete file_system_;
    // TearDown deletes this pointer again, which does nothing for null but would be a double
    // delete otherwise.
    file_system_ = nullptr;
    EXPECT_EQ(get_file_window_class(), nullptr);
    try {
        open("f.bin");
        ADD_FAILURE() << "opened without a file system";
    } catch (const zFileEx& e) {
        EXPECT_EQ(e.get_code(), 0);
        EXPECT_STREQ(e.get_text().c_str(), "File System has not been instantiated. 0");
    }
    EXPECT_FALSE(exists("f.bin"));
}

TEST_F(FileCoreTest, FileSystemInstancesAreCounted) {
    zWindowClass* window_class = get_file_window_class();
    ASSERT_NE(window_class, nullptr);
    {
        // The inner instance goes away at the end of the block. The window class has to survive
        // that, because the fixture's instance still counts.
        zFileSystem second(nullptr);
        EXPECT_EQ(get_file_window_class(), window_class);
    }
    EXPECT_EQ(get_file_window_class(), window_class);
    std::unique_ptr<zObjectBase> plain(file_system_->new_instance(1));
    plain.reset();  // registers nothing, so deleting it keeps the class
    EXPECT_EQ(get_file_window_class(), window_class);
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete file_system_->new_instance(0)),
              "zFileSystem - data in new_instance not allocated");
}

TEST_F(FileCoreTest, TargetWindowHearsOfTheReadAfterTheBufferIsFilled) {
    put("f.bin", "hello");
    auto file = open("f.bin");
    Listener listener;
    char buffer[5] = {};
    std::string when_told;
    constexpr std::uint32_t done = vxp::msg::user + 300;
    listener.on_message = [&](std::uint32_t code) {
        // The buffer is copied when the message arrives. Looking at it after the pump would not
        // show whether it was filled before the window was told.
        if (code == done) when_told.assign(buffer, 5);
    };
    file->read(buffer, 5, 0, &listener, done);
    EXPECT_TRUE(listener.seen.empty());  // posted, not sent
    pump();
    EXPECT_EQ(when_told, "hello");
    EXPECT_EQ(file->queued_requests(), 0u);
}

TEST_F(FileCoreTest, ClassIdsAndInstances) {
    auto file = open("f.bin");
    EXPECT_EQ(file->get_class_id(), 48);
    EXPECT_STREQ(file->get_class_name().c_str(), "zFileCore");
    EXPECT_TRUE(file->is_kind_of(21));
    EXPECT_EQ(file->get_window_class(), get_file_window_class());
    EXPECT_TRUE(vxp::is_window(file->get_window()));
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete file->new_instance(1)),
              "zFileCore - new_instance cannot be called for an abstract class!");

    // Read and open mode differ from the defaults of 1 and 0, so a copy made with new_instance(1)
    // can be told from a fresh object made with new_instance(0).
    zFileSettings settings(0, 1, 2);
    std::unique_ptr<zObjectBase> copy(settings.new_instance(1));
    auto& copied = static_cast<zFileSettings&>(*copy);
    EXPECT_EQ(copied.read, 0);
    EXPECT_EQ(copied.write, 1);
    EXPECT_EQ(copied.open_mode, 2);
    std::unique_ptr<zObjectBase> fresh(settings.new_instance(0));
    auto& defaults = static_cast<zFileSettings&>(*fresh);
    EXPECT_EQ(defaults.read, 1);
    EXPECT_EQ(defaults.write, 1);
    EXPECT_EQ(defaults.open_mode, 0);
    EXPECT_EQ(settings.get_class_id(), 50);
    EXPECT_EQ(file_system_->get_class_id(), 49);
}

TEST(FileMutex, ReentrantForItsOwnerOnly) {
    zMutex mutex;
    EXPECT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.try_lock());
    // Starts as the opposite of the expected result, so a missing assignment would be noticed.
    bool other = true;
    // The attempt needs another thread, because the owner would simply get the lock again.
    std::thread([&] { other = mutex.try_lock(); }).join();
    EXPECT_FALSE(other);
    mutex.unlock();
    // Two locks need two unlocks. The third one, on a mutex no longer held, throws.
    mutex.unlock();
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(mutex.unlock()),
              "zMutex::unlock - unlock failed: windows error code 1");
    std::thread([&] {
        other = mutex.try_lock();
        // The thread that took the lock has to give it back itself before it ends.
        mutex.unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(FileMutex, CopiesAndNamesShareTheMutex) {
    zMutex first("vx-test-mutex");
    zMutex second("vx-test-mutex");
    std::unique_ptr<zObjectBase> copy(first.new_instance(1));
    // The copy refers to the same lock as the original, so holding the first object shuts other
    // threads out of all three.
    auto& shared = static_cast<zMutex&>(*copy);
    EXPECT_STREQ(shared.get_name(), "vx-test-mutex");
    ASSERT_TRUE(first.try_lock());
    bool other_second = true, other_copy = true;
    std::thread([&] {
        other_second = second.try_lock();
        other_copy = shared.try_lock();
    }).join();
    EXPECT_FALSE(other_second);
    EXPECT_FALSE(other_copy);
    first.unlock();
    std::unique_ptr<zObjectBase> fresh(first.new_instance(0));
    auto& unnamed = static_cast<zMutex&>(*fresh);
    EXPECT_EQ(unnamed.get_name(), nullptr);
    EXPECT_EQ(unnamed.get_class_id(), 324);
}

TEST(FileLinkedList, AppendAndRemoveAtBothEnds) {
    int a = 1, b = 2, c = 3;
    zLinkedList list;
    list.append(&a);
    list.append(&b);
    list.append(&c);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.get_class_id(), 44);
    // The copy has its own nodes, since the removals below leave its count at 3. The items are
    // plain pointers to local variables, so both lists point at the same integers and own none of
    // them.
    zLinkedList copy(list);
    // remove returns the node after the removed one, or null when the last node goes, so a caller
    // can continue walking from the result.
    zLinkedList::Node* next = list.remove(list.first()->next);  // b
    EXPECT_EQ(next->item, &c);
    EXPECT_EQ(list.first()->next, list.last());
    EXPECT_EQ(list.remove(list.last()), nullptr);
    EXPECT_EQ(list.last()->item, &a);
    list.remove(list.first());
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(copy.count(), 3u);
    EXPECT_EQ(copy.last()->item, &c);
}

}  // namespace
