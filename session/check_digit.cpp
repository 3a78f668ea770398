#include "session/check_digit.h"

#include <algorithm>

namespace session {

char LuhnCheckDigit(std::string_view digits) {
  // From the right, every second digit (the first one next to the check digit
  // included) is doubled, and a two-digit product counts as its digit sum.
  int sum = 0;
  bool doubled = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, doubled = !doubled) {
    int d = *it - '0';
    if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool CheckDigitWrong(std::string_view text) {
  if (text.size() != 15 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  return LuhnCheckDigit(text.substr(0, 14)) != text[14];
}

}  // namespace session
