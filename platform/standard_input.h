#pragma once
#include <optional>
#include <string>

namespace platform {

// Lines a parent process writes to this one's standard input (a label from a
// line station), taken without ever waiting: each look reads what has
// arrived. On Windows only a pipe is looked at; a console gives no lines.
class InputLines {
 public:
  // The next whole line, without its line end; nothing while none has come.
  // At the input's end a last line without its line end counts too.
  std::optional<std::string> Next();

 private:
  // Appends what has arrived without waiting; false once the input has ended.
  static bool ReadArrived(std::string* into);

  std::string pending_;
  bool ended_ = false;
};

}  // namespace platform
