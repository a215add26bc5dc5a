#pragma once
// Modal message boxes of the platform layer. The foundation's error reporter
// shows its boxes through here; a back end decides how they appear (a native
// box under SDL, or a scripted answer in tests).

#include <deque>
#include <string>
#include <vector>

namespace vxp {

enum class BoxIcon { information, warning, error };
enum class BoxButtons { ok, abort_retry_ignore, yes_no };
// What the user chose; `failed` when no box could be shown.
enum class BoxChoice { ok, abort, retry, ignore, cancel, failed, yes, no };

struct BoxRequest {
    std::string caption;
    std::string text;
    BoxIcon icon = BoxIcon::information;
    BoxButtons buttons = BoxButtons::ok;
    bool task_modal = false;
};

class MessageBoxBackend {
public:
    virtual ~MessageBoxBackend() = default;
    virtual BoxChoice show(const BoxRequest& request) = 0;
};

// Shows a box through the installed back end (the headless one until another is
// installed).
BoxChoice show_message_box(const BoxRequest& request);

// Installs a back end and returns the previous one; null restores the default
// headless back end. The caller keeps ownership.
MessageBoxBackend* set_message_box_backend(MessageBoxBackend* backend);

// No display: records every box and answers from a script. Without a scripted
// answer it chooses OK, Ignore or Yes, whichever exists, so an unattended run goes on
// instead of quitting on a warning.
class HeadlessMessageBoxes : public MessageBoxBackend {
public:
    BoxChoice show(const BoxRequest& request) override;

    void script(BoxChoice choice) { answers_.push_back(choice); }
    const std::vector<BoxRequest>& shown() const { return shown_; }
    void clear() {
        shown_.clear();
        answers_.clear();
    }

private:
    std::vector<BoxRequest> shown_;
    std::deque<BoxChoice> answers_;
};

}  // namespace vxp
