#pragma once

namespace platform {

// Makes standard input and output carry bytes as they are. On Windows they
// start in text mode, which writes CR LF for each line feed and reads CR LF
// as a line feed and Ctrl-Z as the end; Linux streams are bytes already.
void MakeStandardStreamsBinary();

}  // namespace platform
