// The simulated GSM module's message store over a real pseudo-terminal: the
// answers that the settings exchange reads, the places, the text entry and the
// faults.
#include "sim/message_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

#include "sim/sample_settings.h"
#include "tests/sim/tracker_port.h"

namespace sim {
void PrintTo(const StoredMessage& m, std::ostream* out) {
  *out << m.index << " \"" << m.status << "\" \"" << m.address << "\" " << ::testing::PrintToString(m.text);
}
}  // namespace sim

namespace {

using sim::StoredMessage;

const std::string kMarker = "GSMATResp!\r\n";
const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";
const std::string kCtrlZ = "\x1a";
const std::string kAti = kMarker + "ati\r\r\nSIEMENS\r\nMC55i\r\nREVISION 03.02\r\n\r\nOK\r\n";

// What the tool sends, and exactly what must come back; with quietMs, nothing
// more may follow for that long.
struct Step {
  std::string sent;
  std::string answer;
  int quietMs = 0;
};

class MessageStoreTest : public TrackerPortTest {
 protected:
  void OpenInTextMode(sim::TrackerOptions options = {}) {
    Open(options);
    ASSERT_EQ(Ask("at+cmgf=1\r", kMarker + "at+cmgf=1\r" + kOk), kMarker + "at+cmgf=1\r" + kOk);
  }
  void Run(const Step& step, const std::string& legend) {
    EXPECT_EQ(step.answer.empty() ? ReadAfter(step.sent, 0) : Ask(step.sent, step.answer), step.answer) << legend;
    if (step.quietMs > 0) {
      EXPECT_EQ(ReadAfter("", step.quietMs), "") << legend << ": nothing more";
    }
  }
  // Everything that arrives within the time after the bytes are written.
  std::string ReadAfter(const std::string& bytes, int milliseconds) {
    port_->Write(bytes);
    return ReadUntil(*port_, "\x7f never sent", milliseconds);
  }
  // The indexes of the places in use, "1 2 3".
  std::string Places() const {
    std::string places;
    for (const StoredMessage& m : tracker_->StoredMessages()) {
      places += (places.empty() ? "" : " ") + std::to_string(m.index);
    }
    return places;
  }
};

TEST_F(MessageStoreTest, AnswersTheExchangeByteForByte) {
  Open();
  const struct {
    const char* legend;
    Step step;
  } steps[] = {
      {"firmware version: the tracker's own answer, unmarked",
       {"qz+fwv\r", "qz+fwv\r\r\nFW:QZ381 V2.05 261001\r\n\r\nOK\r\n"}},
      {"IMEI: marked, the digits on the line after the echo",
       {"at+gsn\r", kMarker + "at+gsn\r\r\n354043051234567\r\n\r\nOK\r\n"}},
      {"PDU mode at first: a write is refused at once", {"at+cmgw=+1\r", kMarker + "at+cmgw=+1\r" + kError}},
      {"PDU mode: a read too", {"at+cmgr=1\r", kMarker + "at+cmgr=1\r" + kError}},
      {"PDU mode: a listing too", {"at+cmgl=all\r", kMarker + "at+cmgl=all\r" + kError}},
      {"text mode", {"at+cmgf=1\r", kMarker + "at+cmgf=1\r" + kOk}},
      {"an empty listing", {"at+cmgl=all\r", kMarker + "at+cmgl=all\r" + kOk}},
      {"a write prompts", {"at+cmgw=+1\r", kMarker + "at+cmgw=+1\r\r\n> "}},
      {"the text is not echoed; Ctrl-Z stores it in the lowest free place, the CR after it answers nothing",
       {"1,3,30,\r" + kCtrlZ + "\r", kMarker + "\r\n+CMGW: 1\r\n" + kOk}},
      {"a second write", {"at+cmgw=+2\r", kMarker + "at+cmgw=+2\r\r\n> "}},
      {"takes the next place", {"5550100,,\r" + kCtrlZ + "\r", kMarker + "\r\n+CMGW: 2\r\n" + kOk}},
      {"a read: status, address, then the text with its CR",
       {"at+cmgr=1\r", kMarker + "at+cmgr=1\r\r\n+CMGR: \"STO UNSENT\",\"+1\",\r\n1,3,30,\r\r\n" + kOk}},
      {"a listing in index order",
       {"at+cmgl=all\r", kMarker + "at+cmgl=all\r" + "\r\n+CMGL: 1,\"STO UNSENT\",\"+1\",,\r\n1,3,30,\r" +
                             "\r\n+CMGL: 2,\"STO UNSENT\",\"+2\",,\r\n5550100,,\r" + "\r\n" + kOk}},
      {"a delete", {"at+cmgd=1\r", kMarker + "at+cmgd=1\r" + kOk}},
      {"a delete of an empty place is OK too", {"at+cmgd=1\r", kMarker + "at+cmgd=1\r" + kOk}},
      {"a read of an empty place", {"at+cmgr=1\r", kMarker + "at+cmgr=1\r" + kError}},
      {"a place beyond the twenty", {"at+cmgr=21\r", kMarker + "at+cmgr=21\r" + kError}},
      {"no place at all", {"at+cmgd=0\r", kMarker + "at+cmgd=0\r" + kError, 200}},
  };
  for (const auto& s : steps) Run(s.step, s.legend);
  EXPECT_EQ(tracker_->StoredMessages(),
            (std::vector<StoredMessage>{{.index = 2, .address = "+2", .text = "5550100,,\r"}}));
}

TEST_F(MessageStoreTest, SamplesAreTheFourSettingsMessagesInTheirPlaces) {
  Open();
  ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
  const std::string listing = Ask("at+cmgf=1\rat+cmgl=all\r", "\r\n\r\nOK\r\n");
  const std::size_t fieldCounts[] = {17, 7, 6, 1};
  const std::vector<StoredMessage> stored = tracker_->StoredMessages();
  ASSERT_EQ(stored.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    const StoredMessage& m = stored[k - 1];
    EXPECT_EQ(m.index, k);
    EXPECT_EQ(m.address, "+" + std::to_string(k));
    EXPECT_EQ(static_cast<std::size_t>(std::count(m.text.begin(), m.text.end(), ',')), fieldCounts[k - 1]) << m.text;
    EXPECT_TRUE(m.text.ends_with(",\r")) << m.text;
    EXPECT_LT(m.text.size(), 127u);
    const std::string entry = "+CMGL: " + std::to_string(k) + ",\"STO UNSENT\",\"" + m.address + "\",,\r\n" + m.text;
    EXPECT_NE(listing.find(entry), std::string::npos) << "listed: " << entry;
  }
}

TEST_F(MessageStoreTest, WritesTakeTheLowestFreePlaceOfTwenty) {
  OpenInTextMode();
  EXPECT_FALSE(tracker_->PutMessages(
      {{.index = 3, .address = "+3", .text = "a"}, {.index = 21, .address = "+21", .text = "b"}}));
  EXPECT_EQ(Places(), "") << "a place beyond 20 stores nothing of the batch";
  ASSERT_TRUE(tracker_->PutMessages(
      {{.index = 1, .address = "+1", .text = "a"}, {.index = 3, .address = "+3", .text = "c"}}));
  std::vector<StoredMessage> others;
  for (int index = 5; index <= 20; ++index) others.push_back({.index = index, .address = "+886", .text = "x"});
  const std::string all = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
  const struct {
    const char* legend;
    std::vector<StoredMessage> put;
    int deleteFirst;  // 0: none
    std::string result;
    std::string places;
  } cases[] = {
      {"the gap between 1 and 3 first", {}, 0, "\r\n+CMGW: 2\r\n" + kOk, "1 2 3"},
      {"then the place after the last", {}, 0, "\r\n+CMGW: 4\r\n" + kOk, "1 2 3 4"},
      {"all twenty taken: memory full, nothing stored", others, 0, "\r\n+CMS ERROR: 322\r\n", all},
      {"a deleted place is free again", {}, 7, "\r\n+CMGW: 7\r\n" + kOk, all},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(tracker_->PutMessages(c.put));
    if (c.deleteFirst != 0) {
      const std::string command = "at+cmgd=" + std::to_string(c.deleteFirst) + "\r";
      Run({command, kMarker + command + kOk}, c.legend);
    }
    Run({"at+cmgw=+9\r", kMarker + "at+cmgw=+9\r\r\n> "}, c.legend);
    Run({"new\r" + kCtrlZ + "\r", kMarker + c.result}, c.legend);
    EXPECT_EQ(Places(), c.places) << c.legend;
  }
  EXPECT_EQ(tracker_->StoredMessages()[6], (StoredMessage{.index = 7, .address = "+9", .text = "new\r"}));
}

TEST_F(MessageStoreTest, TextEntryTakesEveryByteUntilCtrlZ) {
  const struct {
    const char* legend;
    std::vector<std::string> pieces;  // written one after the other; nothing may come back in between
    std::string answer;
    std::vector<StoredMessage> stored;
  } cases[] = {
      {"the tool's way: the text with its CR, later Ctrl-Z and CR; a leading '1' starts no firmware loader",
       {"1,3,30,\r", kCtrlZ + "\r"},
       kMarker + "\r\n+CMGW: 1\r\n" + kOk,
       {{.index = 1, .address = "+1", .text = "1,3,30,\r"}}},
      {"a leading '2' is text, not the device check's wake-up",
       {"2,5,\r" + kCtrlZ + "\r"},
       kMarker + "\r\n+CMGW: 1\r\n" + kOk,
       {{.index = 1, .address = "+1", .text = "2,5,\r"}}},
      {"line feeds, blanks and quotes are text too",
       {"a \"b\"\r\n", "c\r" + kCtrlZ}, kMarker + "\r\n+CMGW: 1\r\n" + kOk,
       {{.index = 1, .address = "+1", .text = "a \"b\"\r\nc\r"}}},
      {"ESC aborts: OK, nothing stored", {"1,2,\r", "\x1b"}, kMarker + kOk, {}},
  };
  for (const auto& c : cases) {
    OpenInTextMode();
    Run({"at+cmgw=+1\r", kMarker + "at+cmgw=+1\r\r\n> "}, c.legend);
    for (std::size_t i = 0; i + 1 < c.pieces.size(); ++i) Run({c.pieces[i], "", 100}, c.legend);
    Run({c.pieces.back(), c.answer, 200}, c.legend);
    EXPECT_EQ(tracker_->StoredMessages(), c.stored) << c.legend;
    EXPECT_EQ(Ask("1", "C"), "C") << c.legend << ": after the text a '1' starts the loader again";
  }
}

TEST_F(MessageStoreTest, FaultModes) {
  const std::string text1 = sim::SampleSettingsMessages()[0].text;
  const Step writeFour = {"at+cmgw=+4\r", kMarker + "at+cmgw=+4\r\r\n> "};
  const struct {
    const char* legend;
    sim::StoreFault fault;
    sim::AnswerMode mode;
    std::vector<Step> steps;
    std::string places;  // in use afterwards, of the samples' 1 to 4
  } cases[] = {
      {"no marker", sim::StoreFault::NoMarker, sim::AnswerMode::Prompt,
       {{"at+cmgd=4\r", "at+cmgd=4\r" + kOk}, {"at+gsn\r", "at+gsn\r\r\n354043051234567\r\n" + kOk}}, "1 2 3"},
      {"ERROR answers; a write's only after its text", sim::StoreFault::Error, sim::AnswerMode::Prompt,
       {{"at+cmgd=4\r", kMarker + "at+cmgd=4\r" + kError}, writeFour, {"x,\r" + kCtrlZ + "\r", kMarker + kError}},
       "1 2 3 4"},
      {"+CMS ERROR with the code chosen", sim::StoreFault::CmsError, sim::AnswerMode::Prompt,
       {{"at+cmgl=all\r", kMarker + "at+cmgl=all\r\r\n+CMS ERROR: 321\r\n"}}, "1 2 3 4"},
      {"a failed delete keeps the message", sim::StoreFault::DeleteFails, sim::AnswerMode::Prompt,
       {{"at+cmgd=2\r", kMarker + "at+cmgd=2\r" + kError}}, "1 2 3 4"},
      {"a full store refuses a write even with a place free", sim::StoreFault::Full, sim::AnswerMode::Prompt,
       {{"at+cmgd=4\r", kMarker + "at+cmgd=4\r" + kOk}, writeFour,
        {"x,\r" + kCtrlZ + "\r", kMarker + "\r\n+CMS ERROR: 322\r\n"}},
       "1 2 3"},
      {"an altering module: the read-back differs from the text written", sim::StoreFault::AltersText,
       sim::AnswerMode::Prompt,
       {{"at+cmgd=4\r", kMarker + "at+cmgd=4\r" + kOk}, writeFour,
        {"203.0.113.10,\r" + kCtrlZ + "\r", kMarker + "\r\n+CMGW: 4\r\n" + kOk},
        {"at+cmgr=4\r", kMarker + "at+cmgr=4\r\r\n+CMGR: \"STO UNSENT\",\"+4\",\r\n203.0.113.10\r\r\n" + kOk}},
       "1 2 3 4"},
      {"silence: the store works, but nothing answers it or the identity queries; the device check still does",
       sim::StoreFault::Silent, sim::AnswerMode::Prompt,
       {{"at+cmgd=4\r", "", 200}, {"qz+fwv\r", "", 200}, {"at+gsn\r", "", 200}, {"at+cmgw=+4\r", "", 200},
        {"1,x,\r" + kCtrlZ + "\r", "", 200}, {"ati\r", kAti}},
       "1 2 3 4"},
      {"a late OK: the rest at once, the OK marked and after the delay", sim::StoreFault::LateOk,
       sim::AnswerMode::Prompt, {{"at+cmgd=4\r", kMarker + "at+cmgd=4\r", 200}, {"", kMarker + kOk}}, "1 2 3"},
      {"split: the final OK in a read of its own, unmarked as part of the same answer", sim::StoreFault::None,
       sim::AnswerMode::Split,
       {{"at+cmgr=1\r", kMarker + "at+cmgr=1\r\r\n+CMGR: \"STO UNSENT\",\"+1\",\r\n" + text1 + "\r\n", 50},
        {"", kOk}},
       "1 2 3 4"},
  };
  for (const auto& c : cases) {
    sim::TrackerOptions options;
    options.answerMode = c.mode;
    options.store.cmsError = 321;
    options.store.lateOkDelay = std::chrono::milliseconds(600);
    OpenInTextMode(options);
    ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
    tracker_->SetStoreFault(c.fault);
    for (const Step& step : c.steps) Run(step, c.legend);
    EXPECT_EQ(Places(), c.places) << c.legend;
  }
}

// True for "$...*hh\r\n" with hh the XOR of everything between "$" and "*".
bool IsWholeSentence(const std::string& line) {
  const std::size_t star = line.size() >= 6 ? line.size() - 5 : 0;
  if (line[0] != '$' || star == 0 || line[star] != '*' || !line.ends_with("\r\n")) return false;
  unsigned char sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return line.compare(star + 1, 2, hex) == 0;
}

TEST_F(MessageStoreTest, ReceiverSentencesPassBetweenWholeAnswerLines) {
  sim::TrackerOptions options;
  options.gps.period = std::chrono::milliseconds(15);
  OpenInTextMode(options);
  ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
  const std::string listing = Ask("at+cmgl=all\r", "\r\n\r\nOK\r\n");
  Ask("qz+gpson\r", "$PMTK010,001*2E\r\n");
  constexpr int kListings = 8;
  std::string stream;
  for (int i = 0; i < kListings; ++i) stream += ReadAfter("at+cmgl=all\r", 40);
  stream += ReadUntil(*port_, "\x7f never sent", 300);
  stream.erase(0, stream.find(kMarker));      // the receiver's start-up, before the first answer
  stream.erase(stream.rfind('\n') + 1);  // a sentence may still be on its way

  std::string answers;
  int sentencesAmidAnswers = 0;
  for (std::size_t start = 0, end; start < stream.size(); start = end + 1) {
    end = stream.find('\n', start);
    const std::string line = stream.substr(start, end + 1 - start);
    if (line[0] != '$') {
      answers += line;
      continue;
    }
    EXPECT_TRUE(IsWholeSentence(line)) << line;
    if (!answers.empty() && answers.size() < kListings * listing.size()) ++sentencesAmidAnswers;
  }
  std::string expected;
  for (int i = 0; i < kListings; ++i) expected += listing;
  EXPECT_EQ(answers, expected) << "the answers, whole, once the sentences are taken out";
  EXPECT_GT(sentencesAmidAnswers, 0) << "the receiver talked while the store answered";
}

}  // namespace
