#pragma once
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One place of the GSM module's message store.
struct StoredMessage {
  int index = 0;                      // the place, 1 to MessageStore::kPlaces
  std::string status = "STO UNSENT";  // as the listing shows it, without quotes
  std::string address;                // the destination, without quotes, for example "+1"
  std::string text;                   // as entered, line ends included

  bool operator==(const StoredMessage&) const = default;
};

// Faults of the module's message store and of the answers around it.
enum class StoreFault {
  None,
  NoMarker,     // answers to "at" commands come without the "GSMATResp!" line
  Error,        // store commands are answered with ERROR (a write after its text)
  CmsError,     // store commands are answered with "+CMS ERROR: n" (a write after its text)
  DeleteFails,  // a delete is answered with ERROR and the place keeps its message
  Full,         // a write is refused with "+CMS ERROR: 322" (memory full) after its text
  AltersText,   // a write stores its text one character short (the last before the line end)
  Silent,       // the store works, but no answer to an identity query or a store command reaches the line
  LateOk,       // the OK of a store command comes lateOkDelay after the rest, with a marker of its own
  // A write's answer after its text comes lateWriteDelay later, with its
  // marker; a module busy with it takes the commands typed meanwhile only then.
  LateWrite,
  // The same, but the commands typed meanwhile are answered at once, ahead of it.
  LateWriteOvertaken,
};

struct StoreOptions {
  StoreFault fault = StoreFault::None;
  int cmsError = 500;  // n of "+CMS ERROR: n" with CmsError
  // Longer than the 5000 ms that the tool waits for a store command.
  std::chrono::milliseconds lateOkDelay{6000};
  std::chrono::milliseconds lateWriteDelay{5200};
  // Reads and listings show every header field, as a module told "at+csdh=1"
  // does: "+CMGR: stat,da,alpha,toda,fo,pid,dcs,vp,sca,tosca,length".
  bool detailedHeaders = false;
};

// The module's message store as its text-mode short-message commands reach it:
// "at+cmgf", "at+cmgd", "at+cmgw" with its text entry, "at+cmgr" and "at+cmgl".
// It starts in PDU mode, in which writes, reads and listings are refused.
class MessageStore {
 public:
  static constexpr int kPlaces = 20;

  // The answer after the echo to a store command, given as typed and in
  // lower case; nothing when the command is not one. A write opens the text entry.
  std::optional<std::string> Answer(std::string_view typed, std::string_view lowered, const StoreOptions& options);
  // True from a write's prompt until its Ctrl-Z or ESC.
  bool TakingText() const { return entry_.has_value(); }
  // Takes one byte of a write's text; the answer once the byte ended the
  // entry (Ctrl-Z stores, ESC aborts), else nothing.
  std::optional<std::string> TakeTextByte(char c, const StoreOptions& options);

  // The messages in index order.
  std::vector<StoredMessage> Messages() const;
  // Puts each message into the place its index names; false, and nothing
  // stored, when an index lies outside 1 to kPlaces.
  bool Put(const std::vector<StoredMessage>& messages);

 private:
  struct Entry {
    std::string address;
    std::string text;
  };

  std::string Write(const Entry& entry, const StoreOptions& options);
  std::string Read(int index, const StoreOptions& options) const;
  std::string List(std::string_view status, const StoreOptions& options) const;

  bool textMode_ = false;
  std::array<std::optional<StoredMessage>, kPlaces> places_;
  std::optional<Entry> entry_;
};

}  // namespace sim
