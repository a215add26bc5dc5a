// What opening files needs in a test: a clean window system, the default window
// class and the file system, for as long as the object lives.
#pragma once

#include <stdexcept>

#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/file_core.h"
#include "windows/window_class.h"

namespace index_files {

class FileSystemScope {
public:
    FileSystemScope() {
        vxp::reset_window_system();
        if (!vxp::claim_gui_thread()) throw std::runtime_error("cannot claim the GUI thread");
        window_class_ = new zWindowClass(false);
        set_default_window_class(window_class_);
        file_system_ = new zFileSystem(nullptr);
    }
    ~FileSystemScope() {
        delete file_system_;
        set_default_window_class(nullptr);
        delete window_class_;
        vxp::reset_window_system();
    }
    FileSystemScope(const FileSystemScope&) = delete;
    FileSystemScope& operator=(const FileSystemScope&) = delete;

private:
    zWindowClass* window_class_ = nullptr;
    zFileSystem* file_system_ = nullptr;
};

}  // namespace index_files
