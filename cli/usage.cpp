/*
 * Holds the usage forms and the option table, and lays them out as the help text. UsageText walks
 * both arrays, writes the left part of each entry itself and leaves the rest to AppendWrapped,
 * which takes one word at a time from WordEnd and breaks lines at kWidth. The two accessors hand
 * out the same arrays unwrapped, so another presentation can do its own layout.
 */
#include "cli/usage.h"

#include "cli/command_line.h"

namespace cli {

namespace {

// Neighbouring literals without a comma between them join into one form, as in the first entry.
// Brackets need to balance: after an unclosed one, WordEnd takes the rest of the form as a single
// word.
constexpr const char* kUsageForms[] = {
    "[--port PATH | --port NAME=PATH]... [--simulate] [--service-view] [--profile FILE] "
    "[--records FILE|postgresql://...] [--station NAME] [--operator NAME]",
    "--update-firmware PORT FILE",
    "--set-settings PORT FILE",
    "--check PORT [--label TEXT] [--json]",
    "--unit PORT --recipe FILE [--label TEXT] [--json] [--slot NAME]",
    "--line-station RECIPE [--simulate N] [--records ...] [--station NAME] [--operator NAME]",
    "--decode-nmea FILE",
    "--records-export FILE.csv|FILE.json [--since DATE] [--records ...]",
};

// Rows appear in the help in this order, and an option with two kinds of argument has two rows. An
// option without arguments needs an empty string, not null, because UsageText reads the first
// character.
constexpr OptionHelp kOptions[] = {
    {"--port", "PATH",
     "list PATH at the top of the port list and select it (repeatable; the last one given ends up on top)"},
    {"--port", "NAME=PATH", "make the port NAME open PATH (for example COM1=/dev/ttyUSB1)"},
    {"--simulate", "[N]",
     "add a simulated tracker, listed first and selected, and make COM1 a simulated IMEI label scanner; with "
     "--line-station, N simulated trackers (1 to 16, 8 without N) to plug in, pull out and give faults from "
     "\"Simulated devices\" or a control FIFO, whose path it prints"},
    {"--service-view", "", "start in the service view (the context menu switches it and remembers the choice)"},
    {"--update-firmware", "PORT FILE",
     "send FILE to the tracker on PORT without a window; exit code 0 when the update succeeded, 1 when not"},
    {"--set-settings", "PORT FILE",
     "store the settings profile FILE in the tracker on PORT without a window; exit code 0 when all four messages "
     "were confirmed, 1 when not, 2 for a profile refused"},
    {"--check", "PORT",
     "check the tracker on PORT without a window: the device check, its IMEI and, with --label, the label "
     "compared with it; prints what the window's log would show; exit code 0 when a tracker answered with its "
     "IMEI (and the label matched it), 1 when not"},
    {"--unit", "PORT",
     "run the tracker on PORT through a line station's recipe without a window, step by step; exit code 0 when "
     "every step passed, 1 when one failed, 2 for a recipe refused"},
    {"--recipe", "FILE", "with --unit: the recipe (see the README)"},
    {"--slot", "NAME", "with --unit: the station's name of the cable's USB port, for a label scanner bound to it"},
    {"--recipe-sha256", "HEX",
     "with --unit: the recipe's SHA-256 as the line station read it; a recipe changed since is refused (exit code 2)"},
    {"--label", "TEXT",
     "with --check or --unit: the IMEI label to compare, as a scanner would type it (--unit also takes one line "
     "on standard input)"},
    {"--json", "", "with --check or --unit: one JSON object per line instead of lines of text"},
    {"--record-as-json", "",
     "with --unit --json: print the unit's record as a JSON line (event \"record\") instead of keeping it, for a "
     "line station that keeps its units' records itself"},
    {"--line-station", "RECIPE",
     "open the line station: a tile for each PL2303 cable by the USB socket it is plugged into, each cable's "
     "tracker tested through the recipe as it is plugged in, the labels a keyboard-style scanner types going to the "
     "unit plugged in first of those still to be given one"},
    {"--profile", "FILE", "open every configuration dialog with the settings profile FILE, ready for Set"},
    {"--decode-nmea", "FILE",
     "print, as JSON lines, the GPS status the tool reads from an NMEA capture (FILE - reads standard input)"},
    {"--records", "FILE | postgresql://USER@HOST[:PORT]/DB[?host=/socket/folder]",
     "where unit records go (default: a SQLite file in the user's data folder); a server's password comes from "
     "PGPASSWORD or ~/.pgpass"},
    {"--station", "NAME", "the station named in each record (default: the host name)"},
    {"--operator", "NAME", "the operator named in each record"},
    {"--records-export", "FILE", "write the records to FILE (.csv or .json) without a window"},
    {"--since", "DATE",
     "export only records started at or after DATE (2026-12-01 or 2026-12-01T10:00, local time unless it ends "
     "in Z or an offset such as +08:00)"},
    {"-h, --help", "", "print the usage and the options, and exit"},
};

constexpr std::size_t kWidth = 79;
constexpr std::size_t kFormColumn = 17;  // after "usage: qz380test "
// Where the option descriptions start, and the indent of their continuation lines.
constexpr std::size_t kTextColumn = 29;

// The end of the word that starts at `at`: the next space outside brackets,
// so that an optional part of a usage form ("[--station NAME]") stays whole.
std::size_t WordEnd(const std::string& text, std::size_t at) {
  // Counts open brackets, so nested optional parts hold together too. In "[--slot NAME] x" the
  // space after --slot is passed over at depth 1 and the word ends at index 13.
  int depth = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == '[') ++depth;
    // A stray closing bracket must not take the depth below zero, or later spaces would no longer
    // end a word.
    if (text[at] == ']' && depth > 0) --depth;
    if (text[at] == ' ' && depth == 0) break;
  }
  return at;
}

// Appends `text`, which starts at column `indent`, in lines of at most kWidth
// columns, each indented to `indent`; a word longer than a line stands on
// its own.
void AppendWrapped(std::string* out, const std::string& text, std::size_t indent) {
  // The caller has already filled the first line up to indent; only later lines are indented here.
  std::size_t column = indent;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = WordEnd(text, at);
    const std::size_t length = end - at;
    // A column beyond indent means the line already holds a word, and the 1 is the space before
    // the next. At column 70 a word of 8 characters fits exactly, 70 + 1 + 8 = 79, and one of 9
    // wraps. The first word of a line skips this test, so an overlong word is still placed.
    if (column > indent && column + 1 + length > kWidth) {
      *out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      *out += ' ';
      ++column;
    }
    out->append(text, at, length);
    column += length;
    // Steps over the space that ended the word; after the last word this passes the end and stops
    // the loop.
    at = end + 1;
  }
  *out += '\n';
}

}  // namespace

// The spans view static arrays, so they stay valid for the whole run and nothing is copied.
std::span<const char* const> UsageForms() { return kUsageForms; }

std::span<const OptionHelp> Options() { return kOptions; }

// Made once: the table does not change while the program runs.
const char* UsageText() {
  // The string is static so that the pointer returned below stays valid after the call.
  static const std::string text = [] {
    std::string text;
    for (const char* form : kUsageForms) {
      // Only the first form finds the text empty. Both prefixes are kFormColumn characters long,
      // which lines the forms up.
      text += text.empty() ? "usage: qz380test " : "       qz380test ";
      AppendWrapped(&text, form, kFormColumn);
    }
    text += '\n';
    for (const OptionHelp& option : kOptions) {
      std::string left = std::string("  ") + option.names;
      if (*option.arguments) left += std::string(" ") + option.arguments;
      // A long option and its arguments stand on a line of their own.
      if (left.size() + 1 >= kTextColumn)
        left += "\n" + std::string(kTextColumn, ' ');
      else
        left.resize(kTextColumn, ' ');
      // Either way the description now starts at kTextColumn. "  --port PATH" has 13 characters
      // and gets 16 spaces; "  --update-firmware PORT FILE" has 29 and takes its own line. The
      // longest left part that shares a line has 27, which leaves at least two spaces before the
      // description.
      text += left;
      AppendWrapped(&text, option.text, kTextColumn);
    }
    return text;
  }();
  return text.c_str();
}

}  // namespace cli
