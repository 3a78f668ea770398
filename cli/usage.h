#pragma once
#include <span>

namespace cli {

// The options of qz380test as --help and the manual page show them: one table
// that both are made from, so a new option reaches both with one row.
struct OptionHelp {
  const char* names;      // "--port", or "-h, --help" for one with a short form
  const char* arguments;  // "PATH" or "PORT FILE"; empty for none
  const char* text;       // what it does, one paragraph; whoever shows it wraps it
};

// The forms of a command line, each without the program's name.
std::span<const char* const> UsageForms();
std::span<const OptionHelp> Options();

}  // namespace cli
