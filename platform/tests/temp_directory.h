/*
 * Ties a directory made by mkdtemp to the life of one object; an empty path_ means none was made
 * and nothing will be removed.
 */
#pragma once
// A fresh directory under /tmp for one test, removed with everything in it when
// the test ends.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vxp_test {

class TempDirectory {
public:
    explicit TempDirectory(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        // mkdtemp overwrites the six X's in pattern itself, so path_ gets the finished name, not
        // the template.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "no temporary directory " << pattern;
    }
    ~TempDirectory() {
        if (path_.empty()) return;
        std::error_code error;
        // This overload reports through error; an exception leaving a destructor would end the
        // program.
        std::filesystem::remove_all(path_, error);
        EXPECT_FALSE(error) << "cannot remove " << path_ << ": " << error.message();
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace vxp_test
