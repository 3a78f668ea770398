#include "packaging/man_page.h"

#include <cctype>

#include "cli/usage.h"

namespace packaging {

namespace {

struct Entry {
  const char* term;
  const char* text;
};

constexpr const char* kDescription[] = {
    "qz380test is a service and factory-test tool for the QZ380/QZ381 GPS/GSM tracker. Connect a tracker over a "
    "USB-to-serial cable (PL2303) and the tool finds the port, checks that the tracker answers, reads its IMEI and "
    "compares it with a scanned label, shows its GPS receiver's fix, position and satellites, runs test commands, "
    "and updates its firmware over YMODEM.",
    "Without --update-firmware, --set-settings, --check, --unit, --decode-nmea, --records-export or --help it opens "
    "its window, which needs a display (X11 or Wayland; see QT_QPA_PLATFORM). The port list shows the ports of "
    "attached PL2303 cables at the top, then COM1:, where an IMEI label scanner (9600 bit/s) may be attached. A port "
    "name maps to a device: COMn is /dev/ttyS(n-1), a name beginning with / is a path, any other name is /dev/NAME. "
    "Pick the tracker's port and press Start. The window's context menu holds the About box and the service view, a "
    "larger layout with the session log and every test control.",
    "For line scripts, these runs work on a tracker without a window: --update-firmware PORT FILE sends a firmware "
    "image; --set-settings PORT FILE checks the device as Start does and stores a settings profile in it with a "
    "Set; --check PORT [--label TEXT] [--json] checks that a tracker answers on PORT and, with --label, that its "
    "IMEI is the label; --unit PORT --recipe FILE takes it through a line station's recipe, step by step. Each "
    "leaves a unit record. SIGTERM, SIGHUP or SIGINT ends an update or a Set cleanly: the update is cancelled with "
    "CAN CAN, so the tracker stops waiting for the image; the Set ends before its next message, so no message is "
    "left deleted.",
    "The package's udev rule lets the user at the seat open the cables; a cable that was plugged in before the "
    "package was installed gets it once it is plugged in again.",
};

constexpr Entry kFiles[] = {
    {"~/.config/qz380test/qz380test.conf",
     "The tool's settings, kept by Qt: the view the window opens in. In $XDG_CONFIG_HOME/qz380test/ when "
     "XDG_CONFIG_HOME is set."},
    {"~/.local/share/qz380test/records.sqlite",
     "The unit records (SQLite) unless --records names another file; with a PostgreSQL server, the station's "
     "outbox of the records the server has not taken yet. In $XDG_DATA_HOME/qz380test/ when XDG_DATA_HOME is set. "
     "SQLite keeps its write-ahead log beside it (records.sqlite-wal, records.sqlite-shm)."},
    {"settings profiles",
     "Files that the configuration dialog saves and opens where the user chooses (\"Save profile...\", \"Open "
     "profile...\"), in the form of the settings template: CR LF lines, its sections and keys, key=value. They "
     "are written with mode 0600 because they hold the GPRS password."},
    {"saved session logs",
     "\"Save log...\" of the service view writes the session log as UTF-8 text, one line per logged line, where "
     "the user chooses; it proposes session-log-YYYYMMDD-HHMMSS.txt in the home folder."},
    {"/usr/libexec/qz380test/qzsim",
     "The simulated tracker as a program of its own, for scripts and tests: it prints the pseudo-terminal to open "
     "and runs until interrupted (qzsim --help lists its options). qz380test --simulate does not need it: the "
     "program carries the same simulator."},
    {"/usr/lib/udev/rules.d/60-qz380test.rules",
     "The udev rule for PL2303 cables (USB vendor 067b, products 2303, 23a3, 23b3, 23c3, 23d3, 23e3 and 23f3): "
     "ModemManager leaves them alone, and the user at the seat may open them without joining the group dialout."},
    {"/usr/lib/udev/rules.d/60-qz380test-gpsd.rules",
     "Keeps gpsd's hot-plug away from the same cables: Debian's gpsd package hands every 067b:2303 cable to gpsd, "
     "which then reads the tracker's answers. To give gpsd such a cable, mask it with a link to /dev/null of the "
     "same name in /etc/udev/rules.d/ and plug the cable in again."},
};

constexpr Entry kEnvironment[] = {
    {"PGPASSWORD", "The password for the records server of --records postgresql://...; the address never holds one."},
    {"PGPASSFILE", "The password file libpq reads when PGPASSWORD is not set (default ~/.pgpass, mode 0600)."},
    {"PGHOST, PGPORT, PGUSER, PGSSLMODE",
     "With libpq's other variables, what the records server's address leaves out (see the PostgreSQL "
     "documentation of libpq's environment variables)."},
    {"QT_QPA_PLATFORM",
     "The Qt platform plugin of the window: xcb or wayland on a desktop; offscreen runs the program without a "
     "display."},
    {"XDG_CONFIG_HOME, XDG_DATA_HOME", "The folders of the settings and of the records (see FILES)."},
    {"TZ", "--decode-nmea prints local times; TZ=UTC prints them in UTC."},
};

constexpr Entry kExitStatus[] = {
    {"0",
     "The window was closed; --update-firmware updated the tracker; --set-settings had all four messages confirmed "
     "by their read-back; --check found the tracker answering (and its IMEI the label); --unit passed every step; "
     "--decode-nmea, --records-export or --help did its work."},
    {"1",
     "The firmware update failed (a signal that cancelled it included); the Set did not confirm all four messages, "
     "or the port did not open or no tracker answered; --check found no tracker or an IMEI other than the label; a "
     "step of --unit failed; a capture could not be read or the output not written; the records could not be "
     "exported; the window found no display to open on (Qt's message says it \"could not connect to display\"); or "
     "the simulated devices of --simulate could not start."},
    {"2",
     "Wrong options: a message and the usage on standard error; or a settings profile for --set-settings or a "
     "recipe for --unit that was refused, before anything was sent to the tracker."},
    {"3",
     "A run without a window (--update-firmware, --set-settings, --check, --unit) did its work, but its unit record "
     "could be stored nowhere, neither in the station's file nor on the records server (the reason is on standard "
     "error)."},
};

// What the examples do, and their command lines.
constexpr Entry kExamples[] = {
    {"A session in the window on the first PL2303 cable, recorded for a station and its operator; press Start:",
     "qz380test --port /dev/ttyUSB0 --station bench-2 --operator ann"},
    {"Update the tracker on that cable from a script (exit status 0 when it succeeded):",
     "qz380test --update-firmware ttyUSB0 QZ381_V2.06.bin"},
    {"Store the settings of a profile saved in the configuration dialog:",
     "qz380test --set-settings ttyUSB0 line-3.ini"},
    {"The GPS status a recorded NMEA capture gives, in UTC:", "TZ=UTC qz380test --decode-nmea capture.log"},
    {"The unit records since a day, for a spreadsheet:", "qz380test --records-export units.csv --since 2026-12-01"},
};

// Text that roff shows as it stands: a backslash is \e and every hyphen a
// minus sign (\-), so that options copied from the page work.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Command-line text: options (words beginning with -) in bold, the values to
// fill in (upper-case words) in italics, the rest as it stands.
std::string Styled(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const bool wordStart = i == 0 || !IsWordChar(text[i - 1]);
    const char c = text[i];
    const char* font = nullptr;
    std::size_t end = i;
    if (wordStart && c == '-' && i + 1 < text.size() && IsWordChar(text[i + 1])) {
      font = "B";
      while (end < text.size() && IsWordChar(text[end])) ++end;
    } else if (wordStart && std::isupper(static_cast<unsigned char>(c))) {
      font = "I";
      while (end < text.size() && (std::isupper(static_cast<unsigned char>(text[end])) ||
                                   std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    }
    if (font) {
      out += std::string("\\f") + font + Escaped(text.substr(i, end - i)) + "\\fR";
      i = end;
    } else {
      out += Escaped(text.substr(i, 1));
      ++i;
    }
  }
  return out;
}

// A line of text; one that would begin with a control character (. or ')
// starts with the zero-width \& instead.
std::string Line(const std::string& text) {
  return (!text.empty() && (text[0] == '.' || text[0] == '\'') ? "\\&" : "") + text + "\n";
}

// A section of tagged paragraphs, the tags in `font` (B, I, or R for roman);
// italics are for paths, so a tag that is none stays roman.
std::string TaggedSection(const char* title, std::span<const Entry> entries, std::string font) {
  std::string out = std::string(".SH ") + title + "\n";
  for (const Entry& e : entries) {
    const bool path = e.term[0] == '/' || e.term[0] == '~';
    const std::string tagFont = font == "I" && !path ? "R" : font;
    out += ".TP\n" + Line("\\f" + tagFont + Escaped(e.term) + "\\fR") + Line(Escaped(e.text));
  }
  return out;
}

}  // namespace

std::string ManPage(std::string_view version, std::string_view date) {
  // No hyphenation, so options stay whole where a line breaks; set before the
  // title, which would otherwise take the default.
  std::string page = ".nr HY 0\n.TH QZ380TEST 1 " + std::string(date) + " \"qz380test " + std::string(version) +
                     "\" \"User Commands\"\n";
  page += ".SH NAME\nqz380test \\- service and factory test of QZ380 and QZ381 GPS/GSM trackers\n";
  page += ".SH SYNOPSIS\n";
  for (const char* form : cli::UsageForms()) page += ".SY qz380test\n" + Line(Styled(form)) + ".YS\n";
  page += ".SH DESCRIPTION\n";
  for (const char* paragraph : kDescription) page += ".PP\n" + Line(Escaped(paragraph));
  page += ".SH OPTIONS\n";
  for (const cli::OptionHelp& option : cli::Options()) {
    std::string form = option.names;
    if (*option.arguments) form += std::string(" ") + option.arguments;
    page += ".TP\n" + Line(Styled(form)) + Line(Escaped(option.text));
  }
  page += TaggedSection("FILES", kFiles, "I");
  page += TaggedSection("ENVIRONMENT", kEnvironment, "B");
  page += TaggedSection("EXIT STATUS", kExitStatus, "R");
  page += ".SH EXAMPLES\n";
  for (const Entry& e : kExamples)
    page += ".PP\n" + Line(Escaped(e.term)) + ".PP\n.in +4n\n.EX\n" + Line(Escaped(e.text)) + ".EE\n.in\n";
  page += ".SH SEE ALSO\n.BR udev (7),\n.BR ModemManager (8)\n";
  return page;
}

}  // namespace packaging
