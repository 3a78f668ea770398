#pragma once
#include <string_view>

namespace session {

// The Luhn check digit ('0' to '9') of a string of decimal digits: the digit
// an IMEI carries as its fifteenth after its first fourteen.
char LuhnCheckDigit(std::string_view digits);

// True for a text of exactly 15 decimal digits whose last digit is not the
// check digit of the first fourteen (a misread label or IMEI); false for any
// other text, which carries no check digit to test.
bool CheckDigitWrong(std::string_view text);

}  // namespace session
