// The terminal's signals: SIGINT, SIGTERM and SIGHUP stop the program at its next wait for a key,
// SIGWINCH resizes the screen there, and the crash signals give the terminal back at once (with
// async-signal-safe calls only) before the signal takes its course. The handlers only set flags
// and write to the wake pipe, which makes a poll() that is already waiting return.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace platform::terminal {

// Opens the wake pipe and clears the flags; false (errno set) when the pipe cannot be made.
bool open_wake_pipe();
void close_wake_pipe();
// The end poll() waits on, and the emptying of it once poll() found it ready.
int wake_fd();
void drain_wake_pipe();

// Installs the handlers (the crash ones on an alternate stack), and puts the earlier ones back.
void install_handlers();
void uninstall_handlers();

// The stop signal caught (0 for none).
int stop_signal();
// Whether a resize was caught; take_resize() also forgets it.
bool resize_caught();
bool take_resize();

// What a crash signal writes to `output_fd` (`reset`, when it fits) and the modes it gives back
// to `input_fd`, from now until disarm_crash_restore().
void arm_crash_restore(int input_fd, int output_fd, const struct termios& modes,
                       std::string_view reset);
void disarm_crash_restore();

}  // namespace platform::terminal
