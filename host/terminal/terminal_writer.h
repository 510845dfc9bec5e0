// The terminal's output: frames written without blocking, and the pace of frames kept to what
// the terminal reads (status requests after frames, whose answers say it has read them).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace host {

class TerminalWriter {
 public:
  using Clock = std::function<std::chrono::nanoseconds()>;

  // Writes to `output_fd`; frames go through a file of the writer's own on the terminal,
  // written without blocking (the shell shares `output_fd` and gets it back blocking).
  TerminalWriter(int output_fd, Clock clock);
  ~TerminalWriter();
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  // Writes what the terminal takes now; the rest waits (until flushed). Blocks instead when
  // no file of its own could be opened.
  void write(std::string_view bytes);
  void flush();
  // Writes the rest, waiting for the terminal for at most `most`.
  void flush_within(std::chrono::nanoseconds most);
  bool pending() const { return !unsent_.empty(); }
  // The file to wait on for room while bytes are pending.
  int poll_fd() const { return own_fd_; }
  bool dead() const { return dead_; }
  void set_dead() { dead_ = true; }

  // Status requests (DSR, CSI 5 n) after frames. The terminal answers them (learnt from the
  // probe, or from an answer).
  void set_answers_status(bool answers) { answers_status_ = answers; }
  // Whether the terminal has not yet read the frames written (a slow link): its answer to the
  // last status request has not come, and the request is not too old.
  bool behind(std::chrono::nanoseconds t);
  // Asks for the terminal's status after what was written, unless a request is out.
  void ask_status(std::chrono::nanoseconds t);
  // `count` answers came.
  void answered(int count);
  // Whether an answer is awaited, and until when it is waited for.
  bool awaiting(std::chrono::nanoseconds t) const;
  std::chrono::nanoseconds awaited_until() const;
  // Whether answers are still to come that would reach the shell.
  bool answers_outstanding() const { return answers_status_ && unanswered_ > 0; }

 private:
  int output_fd_;
  int own_fd_ = -1;
  Clock clock_;
  std::string unsent_;
  bool dead_ = false;
  bool answers_status_ = false;
  bool answered_ = false;  // an answer has come
  int unanswered_ = 0;
  std::chrono::nanoseconds asked_{0};
};

}  // namespace host
