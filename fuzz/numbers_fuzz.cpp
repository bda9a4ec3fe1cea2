// SPDX-License-Identifier: GPL-2.0-or-later
// The tolerant number reading and the writing of numbers: ReadNumber over any text, WholeNumber
// and NumberText over what it reads and over any double the input's first bytes spell.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "services/text.h"

namespace skav {
namespace {

constexpr long long kWholeLimit = 9007199254740992;  // 2^53

std::string WithoutSkippedCharacters(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') kept += c;
  return kept;
}

void CheckWrittenForms(double value) {
  long long whole = WholeNumber(value);
  fuzz::Require(whole >= -kWholeLimit && whole <= kWholeLimit, "WholeNumber stays within 2^53");
  if (std::isfinite(value) && std::fabs(value) <= static_cast<double>(kWholeLimit))
    fuzz::Require(std::fabs(static_cast<double>(whole) - value) <= 0.5,
                  "WholeNumber rounds to the nearest whole number");
  std::string text = NumberText(value);
  fuzz::Require(!text.empty() && text[0] == (value < 0 ? '-' : ' '),
                "NumberText leads with a blank or a minus sign");
  fuzz::Require(text.back() != ' ', "NumberText has no trailing blank");
  fuzz::Require(NumberItem(value) == text + " ", "NumberItem is NumberText and a blank");
}

}  // namespace
}  // namespace skav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::string_view text = fuzz::InputText(data, size);
  double value = ReadNumber(text);
  fuzz::Require(std::isfinite(value), "ReadNumber gives a finite number");
  fuzz::Require(ReadNumber(WithoutSkippedCharacters(text)) == value,
                "blanks, tabs and line feeds are skipped wherever they occur");
  CheckWrittenForms(value);
  // What is written reads back as the same number, to the seven digits written.
  double again = ReadNumber(NumberText(value));
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    fuzz::Require(again == value, "a whole number reads back exactly");
  else if (std::fabs(value) >= DBL_MIN)
    fuzz::Require(std::fabs(again - value) <= 1e-6 * std::fabs(value),
                  "a number reads back to seven digits");
  if (size >= sizeof(double)) {
    double raw;
    std::memcpy(&raw, data, sizeof raw);
    CheckWrittenForms(raw);
  }
  return 0;
}
