#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/command_line.h"
#include "cli/usage.h"
#include "packaging/man_page.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// "-h, --help" -> {"-h", "--help"}.
std::vector<std::string> NamesOf(const cli::OptionHelp& option) {
  std::vector<std::string> names;
  std::stringstream in(option.names);
  for (std::string name; std::getline(in, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
  return names;
}

std::string FormOf(const cli::OptionHelp& option) {
  return *option.arguments ? std::string(option.names) + " " + option.arguments : option.names;
}

// Runs of blanks as one space, so that text can be found whatever a
// formatter's line breaks and padding.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// A row for an option that the parser does not know would document nothing.
TEST(OptionTable, TheParserKnowsEveryDocumentedOption) {
  for (const cli::OptionHelp& option : cli::Options()) {
    for (const std::string& name : NamesOf(option)) {
      cli::CommandLine cl;
      std::string error;
      cli::ParseCommandLine({name}, &cl, &error);
      EXPECT_EQ(error.find("unknown option"), std::string::npos) << name << ": " << error;
    }
  }
  cli::CommandLine cl;
  std::string error;
  EXPECT_FALSE(cli::ParseCommandLine({"--no-such-option"}, &cl, &error));
}

TEST(OptionTable, HelpFitsA80ColumnTerminalAndShowsEveryOption) {
  const std::string help = cli::UsageText();
  std::stringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  for (const cli::OptionHelp& option : cli::Options()) {
    const std::size_t at = help.find("\n  " + FormOf(option));
    ASSERT_NE(at, std::string::npos) << FormOf(option);
    const char after = help[at + 3 + FormOf(option).size()];
    EXPECT_TRUE(after == ' ' || after == '\n') << FormOf(option);
    // Wrapping keeps every word of the text, in order.
    EXPECT_NE(Squeezed(help).find(Squeezed(option.text)), std::string::npos) << option.text;
  }
  for (const char* form : cli::UsageForms())
    EXPECT_NE(Squeezed(help).find(std::string("qz380test ") + form + " "), std::string::npos) << form;
}

// The page as groff formats it for a terminal: no warnings, and every form
// and option as --help shows it, hyphens as typed.
class ManualPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
    std::string pattern = (fs::temp_directory_path() / "qz-man-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ / "qz380test.1") << packaging::ManPage("9.8.7.6", "2026-12-01");
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // groff's output (standard output and error together).
  std::string Groff(std::vector<std::string> options) {
    const std::string output = (folder_ / ("groff-" + std::to_string(runs_++))).string();
    std::vector<std::string> argv{"/usr/bin/groff", "-man", "-ww"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((folder_ / "qz380test.1").string());
    ChildOptions into;
    into.outputFile = output;
    EXPECT_EQ(RunChild(argv, into, 10000), 0);
    return ReadWholeFile(output);
  }

  fs::path folder_;
  int runs_ = 0;
};

TEST_F(ManualPage, FormatsWithoutWarnings) { EXPECT_EQ(Groff({"-z"}), ""); }

TEST_F(ManualPage, ShowsEveryFormOptionAndSection) {
  // Plain ASCII without bold or underlining, on lines long enough that
  // nothing is hyphenated.
  const std::string page = Squeezed(Groff({"-Tascii", "-P-cbou", "-rLL=250n"}));
  EXPECT_NE(page.find("qz380test 9.8.7.6 2026-12-01"), std::string::npos);
  for (const char* form : cli::UsageForms()) EXPECT_NE(page.find(Squeezed(form)), std::string::npos) << form;
  for (const cli::OptionHelp& option : cli::Options()) {
    EXPECT_NE(page.find(Squeezed(FormOf(option))), std::string::npos) << FormOf(option);
    EXPECT_NE(page.find(Squeezed(option.text)), std::string::npos) << option.text;
  }
  for (const char* section : {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(page.find(std::string(" ") + section + " "), std::string::npos) << section;
}

}  // namespace
