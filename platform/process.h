#pragma once
// Starting another program: posix_spawn with an argument vector, never through
// a shell, so no text given by a file or a user is ever parsed as a command.

#include <string>
#include <vector>

namespace vxp {

// Starts the program at `path` with the arguments (the program's own name is
// added in front). Answers 0 once it runs, else the error number (ENOENT for a
// missing program). The child is not waited for; finished children are reaped
// by the next call.
int start_program(const std::string& path, const std::vector<std::string>& arguments);

// A started child watched by its starter: the others' calls leave it alone, so that
// its starter learns when it ends.
using ProcessId = int;

// As start_program, and gives the watched child's id (0 when it did not start).
int start_program(const std::string& path, const std::vector<std::string>& arguments,
                  ProcessId* child);
// Never blocks. True once the watched child has ended, and from then on; true also for
// an id that is not a watched child.
bool program_has_ended(ProcessId child);
// Blocks until the watched child has ended.
void wait_for_program(ProcessId child);
// The child is no longer watched; it is reaped like any other once it ends.
void forget_program(ProcessId child);

// An absolute path to a regular file that may be executed.
bool is_program_file(const std::string& path);

// Splits a parameter text the way a command line is split: blanks separate,
// double quotes group (and are removed). No other character is special.
std::vector<std::string> split_parameters(const std::string& text);

// The running program's own file (from /proc/self/exe); empty when it cannot be
// read.
std::string program_path();

}  // namespace vxp
