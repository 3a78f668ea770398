#include "settings/field_texts.h"

std::string FieldTexts::GetText(int controlId) {
  const auto it = texts_.find(controlId);
  return it != texts_.end() ? it->second : std::string();
}

void FieldTexts::SetText(int controlId, const std::string& text) {
  texts_[controlId] = text;
  if (shown_) shown_(controlId, text);
}
