// The exchange's listener over a real pseudo-terminal: commands as the
// opening, Set and Load send them, and answer bytes of any kind at read
// boundaries the fuzzer chooses, through the listener's kept buffer into the
// answer parser and the listed-message dispatch. A command discards what
// waits in the port; the listener takes what fits behind the bytes it keeps,
// never more than 4095 in all; a read without the answer marker, or without
// the command's own echo, sets no event; one answer sets at most one; the
// captured firmware text has at most 21 characters from its 'F' and the IMEI
// exactly 15 digits, each taken only while its command's answer is awaited,
// the first complete one winning; only a listing's OK holds listed texts, and
// the values stay free of line ends and commas and the lists follow what a
// listing put in.
#include <fcntl.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "serial/com_port.h"
#include "settings/message_store_exchange.h"
#include "sim/sample_settings.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/settings_checks.h"
#include "tests/support/pty_pair.h"

namespace {

using Capture = settings::MessageStoreExchange::Capture;
using Check = settings::ExpectedAnswer::Check;

constexpr std::size_t kMaxKept = 4095;
constexpr std::string_view kMarker = "GSMATResp!";

// The tracker's side of the line, made once: each run starts with both directions empty.
struct Line {
  Line() {
    Require(!pty.path.empty(), "a pseudo-terminal opens");
    port = serial::OpenComPort(pty.path.c_str(), 115200);
    Require(port != nullptr, "its slave side opens as a COM port");
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  }
  std::uint32_t Waiting() {
    std::uint32_t count = 0;
    Require(port->BytesWaiting(&count), "the port answers");
    return count;
  }
  // What the tool wrote, which nobody here reads.
  void DropWhatTheToolSent() {
    char discard[4096];
    while (::read(pty.master, discard, sizeof discard) > 0) {
    }
  }
  void Empty() {
    ::tcflush(pty.slave, TCIFLUSH);
    DropWhatTheToolSent();
    Require(Waiting() == 0, "the line starts empty");
  }
  // Sends the bytes to the tool and returns once they all wait at its side.
  // The kernel takes a write in parts while it still passes earlier ones on.
  void Deliver(std::string_view bytes, std::uint32_t waitingAfter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!bytes.empty() || Waiting() < waitingAfter) {
      Require(std::chrono::steady_clock::now() < deadline, "the pseudo-terminal delivers within 2 s");
      const ssize_t written = bytes.empty() ? 0 : ::write(pty.master, bytes.data(), bytes.size());
      if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
      sched_yield();
    }
  }

  PtyPair pty;
  platform::PortHandle port;
};

Line& TheLine() {
  static Line* const line = new Line;  // lives as long as the process, as its port does
  return *line;
}

// The commands of the opening, Set and Load, with what each answer is checked
// for and what it shows; a few pairings that the exchange never makes.
const struct Command {
  const char* text;
  Check check;
  int message;
  Capture capture;
} kCommands[] = {
    {"qz+fwv\r", Check::Nothing, 0, Capture::FirmwareText},
    {"at+gsn\r", Check::Imei, 0, Capture::ImeiText},
    {"at+cmgf=1\r", Check::Nothing, 0, Capture::None},
    {"at+cmgd=2\r", Check::Nothing, 0, Capture::None},
    {"at+cmgw=+3\r", Check::Nothing, 0, Capture::None},
    {"at+cmgr=1\r", Check::ReadBack, 1, Capture::None},
    {"at+cmgr=3\r", Check::ReadBack, 3, Capture::None},
    {"at+cmgr=4\r", Check::ReadBack, 4, Capture::None},
    {"at+cmgl=all\r", Check::Listing, 0, Capture::None},
    {"at+cmgl=all\r", Check::Listing, 0, Capture::FirmwareText},
    {"at+gsn\r", Check::ReadBack, 2, Capture::ImeiText},
};
// Read sizes; 0 reads through the next line feed, as a module that answers line by line is often read.
constexpr std::size_t kReadSizes[] = {0, 1, 2, 7, 16, 40, 100, 300, 700, 2000, kMaxKept};

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// True when the bytes hold the echo at the start of a line, ended by a CR or an LF.
bool HoldsEcho(std::string_view bytes, std::string_view echo) {
  for (std::size_t at = bytes.find(echo); at != std::string_view::npos; at = bytes.find(echo, at + 1)) {
    const std::string_view rest = bytes.substr(at + echo.size());
    if ((at == 0 || bytes[at - 1] == '\n') && (rest.starts_with("\r") || rest.starts_with("\n"))) return true;
  }
  return false;
}

// What the listener should hold and look for, as this side tracks it.
struct Expected {
  std::string kept;  // the bytes received since the buffer was last emptied
  std::string queued;  // waiting on the line, not taken yet
  settings::ExpectedAnswer answer;
  bool begun = false;  // the answer's marker and echo came before the kept bytes
  Capture capture = Capture::None;
};

// The values a Set would have written: empty, the Load defaults or the sample settings.
settings::SettingsValues StartValues(unsigned kind) {
  settings::SettingsValues values;
  if (kind == 1) values = settings::LoadStartValues();
  if (kind != 2) return values;
  for (const sim::StoredMessage& m : sim::SampleSettingsMessages())
    settings::ApplyMessage(values, m.index, m.text.data(), m.text.size());
  return values;
}

// One look of the listener, and what must hold after it.
void ListenAndCheck(settings::MessageStoreExchange& exchange, const settings::SettingsValues& values, Expected& expected) {
  Line& line = TheLine();
  const std::string firmware = exchange.FirmwareText();
  const std::string imei = exchange.ImeiText();

  exchange.Listen();

  const std::size_t taken = expected.queued.size() - line.Waiting();
  Require(taken == std::min(expected.queued.size(), kMaxKept - expected.kept.size()),
          "the listener takes what fits behind the bytes it keeps, 4095 in all");
  expected.kept += expected.queued.substr(0, taken);
  expected.queued.erase(0, taken);

  int events = 0;
  for (platform::Event& event : exchange.g_hAnswerEvents) events += event.Wait(0) == platform::kEventSignalled;
  Require(events <= 1, "an answer sets at most one event");
  const bool marked = expected.kept.find(kMarker) != std::string::npos;
  const bool begun = expected.begun || (marked && HoldsEcho(expected.kept, expected.answer.echo));
  Require(marked || expected.begun || events == 0, "a read without the answer marker sets no event");
  Require(events == 0 || begun, "only what follows the command's own echo answers it");

  const std::string firmwareNow = exchange.FirmwareText();
  Require(firmwareNow.size() <= 21 && (firmwareNow.empty() || firmwareNow[0] == 'F') &&
              firmwareNow.find_first_of("\r\n") == std::string::npos,
          "the firmware text is at most 21 characters from its 'F', without a line end");
  const std::string imeiNow = exchange.ImeiText();
  Require(imeiNow.empty() || (imeiNow.size() == 15 && AllDigits(imeiNow)), "the IMEI is 15 digits");
  if (firmwareNow != firmware) {
    Require(expected.capture == Capture::FirmwareText && expected.kept.find(firmwareNow) != std::string::npos,
            "the firmware text comes from the answer its command awaits");
    expected.capture = Capture::None;
  }
  if (imeiNow != imei) {
    Require(expected.capture == Capture::ImeiText && expected.kept.find(imeiNow) != std::string::npos,
            "the IMEI comes from the answer its command awaits");
    expected.capture = Capture::None;
  }

  const settings::ParsedAnswer listing = exchange.TakeListing();
  settings::SettingsValues loaded = values;
  const unsigned found = settings::DispatchListedMessages(loaded, listing);
  Require(found == 0 || (events == 1 && expected.answer.check == Check::Listing),
          "only the end of a listing holds listed texts");
  for (const auto& text : listing.listed) {
    Require(!text || (text->find('\n') == std::string::npos && expected.kept.find(*text) != std::string::npos),
            "a listed text is one line of what was received");
  }
  RequireFieldsFitTheirMessages(loaded);
  if (found != 0) {
    FakeControls before;
    ShowValues(before, values);
    ShowAndRequireListsFollow(before, loaded);
  }
  if (events == 1 || expected.kept.size() == kMaxKept) {  // handled, or full without an answer
    expected.begun = events == 0 && begun;
    expected.kept.clear();
  }
}

}  // namespace

// The choices, from the back: how the fields start (empty, the Load defaults,
// the simulator's sample settings), then up to 32 steps, each a command, the
// end of a command's wait, or a read of some size. The data is what the
// tracker sends, read by read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  Line& line = TheLine();
  line.Empty();
  const settings::SettingsValues values = StartValues(input.ChoiceBelow(3));
  const auto exchange = settings::MessageStoreExchange::Create(line.port);
  Expected expected;

  for (unsigned step = 0, steps = input.ChoiceBelow(33); step < steps; ++step) {
    const unsigned kind = input.ChoiceBelow(8);
    if (kind == 0) {
      const Command& command = kCommands[input.ChoiceBelow(std::size(kCommands))];
      settings::ExpectedAnswer answer(command.check, command.message);
      if (command.check == Check::ReadBack) answer.text = settings::MessageText(values, command.message);
      exchange->Send(command.text, answer, command.capture);
      Require(line.Waiting() == 0, "a command discards what waits in the port");
      line.DropWhatTheToolSent();
      expected.kept.clear();
      expected.queued.clear();
      expected.begun = false;
      expected.answer = answer;
      expected.answer.echo = std::string(command.text, std::strlen(command.text) - 1);
      expected.capture = command.capture;
    } else if (kind == 1) {
      exchange->EndAnswer();
      expected.kept.clear();
      expected.begun = false;
      expected.answer = {};
      expected.capture = Capture::None;
    } else {
      const std::size_t room = kMaxKept - expected.queued.size();  // what the line holds for the tool
      const std::size_t size = kReadSizes[input.ChoiceBelow(std::size(kReadSizes))];
      const std::string_view bytes = size == 0 ? input.TakeLine(room) : input.Take(std::min(size, room));
      line.Deliver(bytes, static_cast<std::uint32_t>(expected.queued.size() + bytes.size()));
      expected.queued += bytes;
      ListenAndCheck(*exchange, values, expected);
    }
  }
  return 0;
}
