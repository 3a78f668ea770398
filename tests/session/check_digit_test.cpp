#include "session/check_digit.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckDigit, LuhnDigitOfFourteenDigits) {
  EXPECT_EQ(session::LuhnCheckDigit("35404305123456"), '7');  // the simulated tracker's IMEI
  EXPECT_EQ(session::LuhnCheckDigit("49015420323751"), '8');
  EXPECT_EQ(session::LuhnCheckDigit("00000000000000"), '0');  // a sum of 0 gives 0, not 10
  EXPECT_EQ(session::LuhnCheckDigit("99000000000000"), '2');  // doubled 9s count as 9 each
}

TEST(CheckDigit, WrongOnlyForFifteenDigitsWithABadLastDigit) {
  struct Case {
    const char* legend;
    const char* text;
    bool wrong;
  };
  const Case cases[] = {
      {"valid IMEI", "354043051234567", false},
      {"another valid IMEI", "490154203237518", false},
      {"last digit misread", "354043051234568", true},
      {"two neighbours swapped", "354043051243567", true},
      {"14 digits: no check digit", "35404305123456", false},
      {"16 digits", "3540430512345670", false},
      {"a letter", "35404305123456A", false},
      {"a space", "35404305123456 ", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(session::CheckDigitWrong(c.text), c.wrong) << c.legend;
}

}  // namespace
